// Opening and closing the camera and the frames that reach the host.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine_setup.h"

namespace camvex::testing {
namespace {

using QC = CDLL_CamvexImp;

// Every accepted size runs a full open, one frame and close on the same engine, so each open also
// shows that the close before it left the engine reusable. The open is an ASSERT because the frame
// wait after a failed one would only run into its timeout.
TEST(Device, OpensAtEveryAcceptedSizeAndRefusesOthersBeforeTouchingTheCamera) {
  EngineSetup setup(kAllSizesScript);
  CDLL_Camvex& engine = setup.engine();
  const int sizes[][2] = {{1600, 1200}, {2592, 1944}, {3264, 2448}, {4000, 3000},
                          {4160, 3120}, {4320, 3240}, {4608, 3456}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(::testing::Message() << size[0] << " x " << size[1]);
    ASSERT_EQ(engine.TAVO_OpenDevice(0, size[0], size[1], 0, 0), QC::QC_ERR_NONE);
    EXPECT_TRUE(wait_for_frames(setup.host(), 1));
    EXPECT_EQ(engine.TAVO_CloseDevice(0), QC::QC_ERR_NONE);
  }
  // The camera's list in kAllSizesScript does contain 1920x1080, so this refusal comes from the
  // engine's own choice of sizes and not from a camera that lacks the mode.
  EXPECT_EQ(engine.TAVO_OpenDevice(0, 1920, 1080, 0, 0), QC::QC_ERR_VIDEO_SIZE);
  EXPECT_EQ(engine.TAVO_CloseDevice(0), QC::QC_ERR_DEVICE_NOT_OPEN) << "the refused size opened nothing";
}

TEST(Device, OpenAndCloseFollowTheDeviceState) {
  EngineSetup setup(kAllSizesScript);
  CDLL_Camvex& engine = setup.engine();
  EXPECT_EQ(engine.TAVO_CloseDevice(0), QC::QC_ERR_DEVICE_NOT_OPEN);
  EXPECT_EQ(engine.TAVO_OpenDevice(2, 1600, 1200, 0, 0), QC::QC_ERR_DEVICE_INDEX);
  ASSERT_EQ(engine.TAVO_OpenDevice(1, 1600, 1200, 0, 0), QC::QC_ERR_NONE);
  // Index 1 is open, yet opening index 0 is refused and closing index 0 succeeds: the engine holds
  // one open device, whichever index it was opened with.
  EXPECT_EQ(engine.TAVO_OpenDevice(0, 1600, 1200, 0, 0), QC::QC_ERR_DEVICE_OPEN);
  EXPECT_EQ(engine.TAVO_CloseDevice(0), QC::QC_ERR_NONE);
  EXPECT_EQ(engine.TAVO_CloseDevice(0), QC::QC_ERR_DEVICE_NOT_OPEN);
}

TEST(Device, NoCameraGivesSeventeen) {
  EngineSetup setup(kAllSizesScript);
  // Replaces the id that EngineSetup configured, so the virtual camera is still there but no
  // longer matches. It has to come before the open, which does the matching.
  setup.engine().TAVO_SetDeviceNames(u"VID_0000&PID_0000", nullptr);
  EXPECT_EQ(setup.engine().TAVO_OpenDevice(0, 1600, 1200, 0, 0), QC::QC_ERR_NO_CAMERA);
}

TEST(Device, PausedPreviewPostsNoFrames) {
  EngineSetup setup(kAllSizesScript + "rate 30\n");
  ASSERT_EQ(setup.engine().TAVO_OpenDevice(0, 1600, 1200, 0, 0), QC::QC_ERR_NONE);
  ASSERT_TRUE(wait_for_frames(setup.host(), 2));
  setup.engine().TAVO_PausePreview(true);
  // Frames posted before the pause are handled first; a sample decoded across the pause must not follow.
  setup.host().drain();
  // Read only after the drain, so frames that were queued at the moment of the pause belong to the
  // baseline.
  const int paused_at = setup.host().count(kFrameMessage);
  // At rate 30 the camera makes about 18 frames in 600 ms, enough for an engine that went on
  // posting to move the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  setup.host().drain();
  EXPECT_EQ(setup.host().count(kFrameMessage), paused_at);
  setup.engine().TAVO_PausePreview(false);
  EXPECT_TRUE(wait_for_frames(setup.host(), 2));
}

// The camera sends `rate` frames a second; the engine keeps about ten of them.
TEST(Device, FrameSkippingKeepsTheShareOfTheRate) {
  struct Case {
    int rate;
    // The fraction of camera frames expected to reach the host. For rate 25 it is 2/5, so 10 a
    // second, and the limit with the 1.3 margin is 13.
    double kept_share;
  };
  for (const Case& c : {Case{15, 2.0 / 3.0}, Case{25, 2.0 / 5.0}, Case{30, 1.0}}) {
    SCOPED_TRACE(::testing::Message() << "rate " << c.rate);
    EngineSetup setup(kAllSizesScript + "rate " + std::to_string(c.rate) + "\n");
    ASSERT_EQ(setup.engine().TAVO_OpenDevice(0, 1600, 1200, 0, 0), QC::QC_ERR_NONE);
    // Waiting for two frames first keeps the camera's start-up time out of the measured span.
    ASSERT_TRUE(wait_for_frames(setup.host(), 2));
    const int before = setup.host().count(kFrameMessage);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    setup.host().drain();
    // Divides by the time that really passed, drain included, since the sleep may last longer than
    // three seconds.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double per_second = (setup.host().count(kFrameMessage) - before) / seconds;
    // A busy machine may deliver fewer samples, never more than the share of the rate.
    EXPECT_LE(per_second, c.rate * c.kept_share * 1.3);
    // Without a lower limit an engine that posts nothing would pass.
    EXPECT_GT(per_second, 0);
  }
}

}  // namespace
}  // namespace camvex::testing
