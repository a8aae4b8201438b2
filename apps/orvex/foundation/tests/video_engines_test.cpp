// The video module: loaded by name, or a reason why not.
#include <gtest/gtest.h>

#include "foundation/video_engines.h"

namespace {

TEST(VideoEngines, TheModuleGivesWorkingEngines) {
  const VideoEnginesLoad load = LoadVideoEngines(kVideoEnginesModule);
  ASSERT_NE(load.engines, nullptr) << load.error;
  EXPECT_EQ(load.engines, VideoEnginesLoaded());
  CTavoCammerGrabberImp* grabber = load.engines->grabber();
  ASSERT_NE(grabber, nullptr);
  EXPECT_EQ(load.engines->grabber(), grabber);
  CDLL_CamvexImp* camera = load.engines->create_camera();
  ASSERT_NE(camera, nullptr);
  load.engines->release_camera(camera);
  EXPECT_EQ(camera, nullptr);
}

TEST(VideoEngines, AModuleThatCannotServeGivesTheReason) {
  struct Case {
    const char* module;
    const char* reason;
  };
  const Case cases[] = {
      {"liborvex_video_missing.so", "liborvex_video_missing.so"},
      // A library of the program that has no such entry.
      {"liborvex_win.so", kVideoEnginesEntry},
  };
  for (const auto& c : cases) {
    const VideoEnginesLoad load = LoadVideoEngines(c.module);
    EXPECT_EQ(load.engines, nullptr) << c.module;
    EXPECT_NE(load.error.find(c.reason), std::string::npos) << c.module << ": " << load.error;
  }
}

}  // namespace
