// The program's colour conversions on the real main window: the colour popup's choice rewrites
// the shown page through the save dialog, and the page and the window take the new mode.
#include "main_window_aux_colour.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <page_list.h>

#include "main_window_fixture.h"

namespace main_window_test {
namespace {

bool EqualChannels(const std::u16string& file) {
  const cv::Mat page = cv::imread(std::filesystem::path(file).string(), cv::IMREAD_COLOR);
  if (page.empty()) return false;
  std::vector<cv::Mat> channels;
  cv::split(page, channels);
  return cv::norm(channels[0], channels[1], cv::NORM_INF) == 0 && cv::norm(channels[1], channels[2], cv::NORM_INF) == 0;
}

TEST_F(MainWindowTest, TheColourPopupsChoiceConvertsTheShownPage) {
  ProgramAuxColour conversions;
  aux_subject_ = &conversions;
  TestMainWindow& window = Open();
  conversions.SetWindow(&window);
  ImportAndWait({Jpeg("a.jpg", 400, 300)});
  const std::optional<ImageUnitCells> page = g_vecImageUnits.copy(0);
  ASSERT_TRUE(page);
  ASSERT_FALSE(EqualChannels(page->filePath)) << "a colour page to start from";
  window.SetAppliedColourKind(JW_COLOR_COLOUR);

  window.SendMessage(kMsgColourModeChosen, 0, reinterpret_cast<LPARAM>(u"pic_gray"));
  EXPECT_TRUE(EqualChannels(page->filePath));
  EXPECT_EQ(g_vecImageUnits.copy(0)->colorMode, JW_COLOR_GRAY);
  EXPECT_EQ(window.GetShownColorMode(), JW_COLOR_GRAY);
  EXPECT_EQ(window.GetCurrentPage(), 0);

  window.SendMessage(kMsgColourModeChosen, 0, reinterpret_cast<LPARAM>(u"pic_unchanged"));
  EXPECT_FALSE(EqualChannels(page->filePath)) << "the unconverted base copied back";
  EXPECT_EQ(g_vecImageUnits.copy(0)->colorMode, JW_COLOR_UNCHANGED);
}

}  // namespace
}  // namespace main_window_test
