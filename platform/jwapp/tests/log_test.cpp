// The day log in the folder given at start-up.
#include <jwapp/jwapp.h>

#include "test_support.h"

#include <gtest/gtest.h>

using namespace jwapp_test;

// Starts the library on a log folder inside a temporary folder, makes one conversion fail and one
// succeed, and reads the day log back. The failure comes from a source never saved, the success
// from a 64 x 64 grey picture saved between the two calls. The text is read before the release, so
// both outcomes must be on disk while the library still runs.
TEST(DayLog, InitialiseWritesTheDatedLogWithFailuresAndFinishedOperations) {
  TempFolder folder;
  std::string logs = (folder.path() / "QJ_log").string() + "/";
  ASSERT_EQ(JW_AppInitialize(logs.c_str(), "model/"), JW_OK);
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_GRAY);
  std::u16string missing = wide(folder.file("missing.jpg"));
  std::u16string out = wide(folder.file("out.jpg"));
  EXPECT_EQ(JW_ColorConvert(missing.c_str(), out.c_str(), &param), JW_ERR_READ);
  save(folder.file("page.jpg"), cv::Mat(64, 64, CV_8UC3, cv::Scalar(200, 200, 200)));
  std::u16string page = wide(folder.file("page.jpg"));
  EXPECT_EQ(JW_ColorConvert(page.c_str(), out.c_str(), &param), JW_OK);
  std::string text = day_log_text(folder.path() / "QJ_log");
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.find("JW_AppInitialize"), std::string::npos);
  EXPECT_NE(text.find("JW_ColorConvert failed"), std::string::npos);
  EXPECT_NE(text.find("JW_ColorConvert done in"), std::string::npos);
  EXPECT_EQ(JW_AppRelease(), JW_OK);
  EXPECT_EQ(tvcv_release_laser_config(), JW_OK);
}
