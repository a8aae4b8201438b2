// The program's colour conversions on the real main window: the colour popup's choice rewrites
// the shown page through the save dialog, and the page and the window take the new mode.
#include "main_window_aux_colour.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <page_list.h>

#include "imageviews/image_control_ex.h"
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

// The colour popup's choice and the tool bar's Colour and Grey buttons run one conversion each,
// in turn on the same page: each starts again from the page's unconverted base.
TEST_F(MainWindowTest, TheColourChoicesConvertTheShownPage) {
  ProgramAuxColour conversions;
  aux_subject_ = &conversions;
  TestMainWindow& window = Open();
  conversions.SetWindow(&window);
  ImportAndWait({Jpeg("a.jpg", 400, 300)});
  const std::optional<ImageUnitCells> page = g_vecImageUnits.copy(0);
  ASSERT_TRUE(page);
  ASSERT_FALSE(EqualChannels(page->filePath)) << "a colour page to start from";
  window.SetAppliedColourKind(JW_COLOR_COLOUR);
  const struct Case {
    const char* name;
    const char16_t* option;
    bool button;  // the tool bar's button, else the popup's choice
    int mode;
    bool grey;
  } cases[] = {
      {"popup: grey", u"pic_gray", false, JW_COLOR_GRAY, true},
      {"popup: unchanged, the base copied back", u"pic_unchanged", false, JW_COLOR_UNCHANGED, false},
      {"tool bar: grey", u"pic_gray", true, JW_COLOR_GRAY, true},
      {"tool bar: colour", u"pic_color", true, JW_COLOR_COLOUR, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.button) {
      ASSERT_TRUE(Visible(c.option) && Enabled(c.option));
      NotifyControl(c.option, "click");
    } else {
      window.SendMessage(kMsgColourModeChosen, 0, reinterpret_cast<LPARAM>(c.option));
    }
    EXPECT_EQ(EqualChannels(page->filePath), c.grey);
    EXPECT_EQ(g_vecImageUnits.copy(0)->colorMode, c.mode);
    EXPECT_EQ(window.GetShownColorMode(), c.mode);
    EXPECT_EQ(window.GetCurrentPage(), 0);
  }
}

// The steps beside the rotation slider have no job, so a user is not shown them.
TEST_F(MainWindowTest, TheRotationSlidersStepButtonsAreHidden) {
  Open();
  ImportAndWait({Jpeg("a.jpg", 400, 300)});
  NotifyControl(u"t2_Rotate", "click");
  ASSERT_TRUE(Visible(u"ToolPane_Rotate"));
  for (const char16_t* name : {u"RotateSliderL", u"RotateSliderR"}) {
    EXPECT_FALSE(Visible(name)) << QString::fromUtf16(name).toStdString();
  }
  EXPECT_TRUE(Visible(u"RotateSlider"));
}

// Edits of the main view, saved, survive the colour modes that follow them, in the orders that
// matter: each conversion starts again from the page's stored source, which the saves keep in step.
TEST_F(MainWindowTest, EditsOfTheViewSurviveColourModesInEitherOrder) {
  ProgramAuxColour conversions;
  aux_subject_ = &conversions;
  TestMainWindow& window = Open();
  conversions.SetWindow(&window);
  enum class Step {
    kTurn,
    kCut,
    kGrey,
    kUnchanged
  };
  const auto click = [&](const char16_t* name) { NotifyControl(name, "click"); };
  const auto apply = [&](Step step) {
    switch (step) {
      case Step::kTurn:
        click(u"t2_Rotate");
        click(u"RotateR90");
        click(u"RotateSaveBtn");
        break;
      case Step::kCut: {
        click(u"t2_cut");
        click(u"Cut_Option_CutOff");
        ImageControlEx* view = window.GetImageView();
        Pump(50);
        const RECT shown = view->GetImageRect();
        RubberBandControl* band = view->GetRubberBand();
        ASSERT_NE(band, nullptr);
        band->SetVisible(true);
        band->SetPos(RECT{shown.left, shown.top, (shown.left + shown.right) / 2, shown.bottom});
        click(u"CutSaveBtn");
        break;
      }
      case Step::kGrey: window.SendMessage(kMsgColourModeChosen, 0, reinterpret_cast<LPARAM>(u"pic_gray")); break;
      case Step::kUnchanged:
        window.SendMessage(kMsgColourModeChosen, 0, reinterpret_cast<LPARAM>(u"pic_unchanged"));
        break;
    }
  };
  struct Chain {
    const char* name;
    std::vector<Step> steps;
    int width, height;  // of a 400 x 300 page
    bool grey;
  };
  const Chain chains[] = {
      {"turn, grey, unchanged", {Step::kTurn, Step::kGrey, Step::kUnchanged}, 300, 400, false},
      {"grey, turn, unchanged", {Step::kGrey, Step::kTurn, Step::kUnchanged}, 300, 400, false},
      {"cut, grey, unchanged", {Step::kCut, Step::kGrey, Step::kUnchanged}, 200, 300, false},
      {"grey, cut, unchanged", {Step::kGrey, Step::kCut, Step::kUnchanged}, 200, 300, false},
      {"turn, cut, grey", {Step::kTurn, Step::kCut, Step::kGrey}, 150, 400, true},
  };
  int imported = 0;
  for (const Chain& chain : chains) {
    SCOPED_TRACE(chain.name);
    ImportAndWait({Jpeg("chain" + std::to_string(imported) + ".jpg", 400, 300)});
    const int index = imported++;
    window.GetFileList()->SelectItem(index);
    ASSERT_EQ(window.GetCurrentPage(), index);
    window.SetAppliedColourKind(JW_COLOR_COLOUR);
    for (const Step step : chain.steps) apply(step);
    const std::optional<ImageUnitCells> page = g_vecImageUnits.copy(static_cast<std::size_t>(index));
    ASSERT_TRUE(page);
    const cv::Mat shown = cv::imread(std::filesystem::path(page->filePath).string(), cv::IMREAD_COLOR);
    ASSERT_FALSE(shown.empty());
    EXPECT_NEAR(shown.cols, chain.width, 3);
    EXPECT_NEAR(shown.rows, chain.height, 3);
    EXPECT_EQ(EqualChannels(page->filePath), chain.grey);
    EXPECT_TRUE(prompts_.questions.empty()) << prompts_.questions.front().toStdString();
  }
}

}  // namespace
}  // namespace main_window_test
