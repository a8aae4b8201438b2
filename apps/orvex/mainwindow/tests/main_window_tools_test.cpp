// The page tools and the focus, option and slider notifications on the real window: panes and
// display modes, adjustment steps, rotation and its save, typed angles and the brush size.
#include <dui/basic_controls.h>
#include <image_files.h>
#include <page_list.h>
#include <pixfunc/pixfunc.h>
#include <test_support/file_size_limit.h>
#include <test_support/files.h>
#include <win/text.h>

#include <opencv2/imgcodecs.hpp>

#include <functional>
#include <optional>

#include "imageviews/image_control_ex.h"
#include "imageviews/image_save_dialog.h"
#include "main_window_fixture.h"
#include "window_test_support.h"

namespace main_window_test {
namespace {

// Finds the control by name and sends it a notice of the given type, so focus and slider events
// need no real input. The ASSERT leaves only this helper and not the calling test.
void Notify(TestMainWindow& window, const char16_t* name, const char* type) {
  dui::CControlUI* control = window.GetPaintManager().FindControl(QString::fromUtf16(name));
  ASSERT_NE(control, nullptr) << QString::fromUtf16(name).toStdString();
  window.GetPaintManager().SendNotify(control, QString::fromLatin1(type));
}

void Click(TestMainWindow& window, const char16_t* name) { Notify(window, name, "click"); }

TEST_F(MainWindowTest, ToolPanesOpenByToolAndOnlyTheAdjustToolKeepsTheDisplayMode) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 800, 600)});
  // Each row names a tool, the pane it must open, and the edit tool and display mode expected
  // while that pane is open.
  struct Case {
    const char16_t* tool;
    const char16_t* pane;
    int edit_tool;
    int display_mode;
  } cases[] = {{u"t2_Parameter", u"ToolPane_Parameter", 0, 0},
               {u"t2_rect", u"ToolPane_FrameSelect", 1, 2},
               {u"t2_cut", u"ToolPane_Cut", 2, 2},
               {u"t2_Rotate", u"ToolPane_Rotate", 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.tool).toStdString());
    // Reset for each row, so a tool that switches the mode is seen going from 0 to 2 while
    // t2_Parameter is seen keeping 0.
    window.SetDisplayMode(0);
    Click(window, c.tool);
    EXPECT_TRUE(Visible(u"ToolTab"));
    // All four panes are looked at each time: the right one must be open and the other three
    // closed.
    for (const char16_t* pane : {u"ToolPane_FrameSelect", u"ToolPane_Cut", u"ToolPane_Rotate", u"ToolPane_Parameter"}) {
      // Wrapping one side in a string compares the text; two bare pointers would compare
      // addresses.
      EXPECT_EQ(Visible(pane), std::u16string(pane) == c.pane) << QString::fromUtf16(pane).toStdString();
    }
    EXPECT_EQ(window.GetEditTool(), c.edit_tool);
    EXPECT_EQ(window.GetDisplayMode(), c.display_mode);
    EXPECT_FALSE(Enabled(u"pic_color"));
    // The arrow closes the pane and lets go of the tool, so the next row starts with nothing open
    // and the colour button enabled again.
    Click(window, u"t2_arrow");
    EXPECT_FALSE(Visible(u"ToolTab"));
    EXPECT_EQ(window.GetEditTool(), 0);
    EXPECT_TRUE(Enabled(u"pic_color"));
  }
}

TEST_F(MainWindowTest, AdjustmentStepsPastTheLimitRewriteTheLabelAndApplyNothing) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 400, 300)});
  ImageControlEx* view = window.GetImageView();
  Click(window, u"t2_Parameter");
  // The order is contrast, then acutance, read back below as levels 1 and 2. Contrast starts at
  // its upper limit and acutance at its lower.
  window.SetAdjustLevels(5, -5, 0);
  // A marker no handler would write: if it is still there after the click, the label was left
  // alone.
  Control(u"sliderContrast")->SetText(QStringLiteral("x"));
  Click(window, u"sliderContrastR");
  // Past the upper limit the level stays 5, yet the label is written again, with its sign, and the
  // picture is not touched.
  EXPECT_EQ(window.GetAdjustLevel(1), 5);
  EXPECT_EQ(Control(u"sliderContrast")->GetText(), QStringLiteral("+5"));
  EXPECT_EQ(view->IsModified(), 0);

  Control(u"sliderAcutance")->SetText(QStringLiteral("x"));
  // At the lower limit this button leaves even the label as it was, so the marker survives.
  Click(window, u"sliderAcutanceL");
  EXPECT_EQ(Control(u"sliderAcutance")->GetText(), QStringLiteral("x"));
  EXPECT_EQ(view->IsModified(), 0);

  // One step short of the limit, from -4 to -5, is still applied, which shows that the refusals
  // above came from the limit and not from a dead button.
  window.SetAdjustLevels(0, -4, 0);
  Click(window, u"sliderAcutanceL");
  EXPECT_EQ(window.GetAdjustLevel(2), -5);
  EXPECT_EQ(Control(u"sliderAcutance")->GetText(), QStringLiteral("-5"));
  EXPECT_NE(view->IsModified(), 0);

  // Cancelling drops the picture's change and puts level and label back to zero, the label without
  // a sign.
  Click(window, u"ParameterCancelBtn");
  EXPECT_EQ(view->IsModified(), 0);
  EXPECT_EQ(window.GetAdjustLevel(2), 0);
  EXPECT_EQ(Control(u"sliderAcutance")->GetText(), QStringLiteral("0"));
}

TEST_F(MainWindowTest, QuarterTurnIsSavedOverThePageAndItsSizeStored) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 400, 300)});
  ImageControlEx* view = window.GetImageView();
  Click(window, u"t2_Rotate");
  // A typed angle is not on offer until its own option is chosen.
  EXPECT_FALSE(Enabled(u"edt_RotateUser"));
  Click(window, u"RotateL90");
  // A quarter turn swaps the sides, 400 by 300 becoming 300 by 400. This is the view alone;
  // nothing has been saved yet.
  EXPECT_EQ(view->GetImageWidth(), 300);
  EXPECT_EQ(view->GetImageHeight(), 400);
  EXPECT_TRUE(static_cast<dui::COptionUI*>(Control(u"RotateL90"))->IsSelected());
  Click(window, u"RotateSaveBtn");
  IMAGE_FILE_INFO info;
  // Read from the file itself, so the turn must have reached the disk. The page record checked
  // next holds its own copy of the size and has to be updated as well.
  GetImageInfo(&info, std::filesystem::path(win::utf16_to_utf8(window.GetPageFiles()[0])), 1);
  EXPECT_EQ(info.width, 300);
  EXPECT_EQ(info.height, 400);
  const auto page = g_vecImageUnits.copy(0);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->width, 300);
  EXPECT_EQ(page->height, 400);
  // Saving also clears the chosen turn, closes the pane and asks nothing.
  EXPECT_FALSE(static_cast<dui::COptionUI*>(Control(u"RotateL90"))->IsSelected());
  EXPECT_FALSE(Visible(u"ToolTab"));
  EXPECT_TRUE(prompts_.questions.empty());
}

// Each turn has a picture button and a text button; either turns the page alike and shows both
// as chosen, and choosing the typed angle clears only the picture buttons.
TEST_F(MainWindowTest, EitherButtonOfATurnPairTurnsThePageAndSelectsBoth) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 400, 300)});
  ImageControlEx* view = window.GetImageView();
  // The picture button's name is the text button's plus an underscore, so text_option names both
  // halves of the pair. The last row clicks the text button, to show that either half works.
  struct Case {
    const char16_t* button;
    const char16_t* text_option;
    int width;
    int height;
  } cases[] = {{u"RotateL90_", u"RotateL90", 300, 400}, {u"RotateR90_", u"RotateR90", 300, 400},
               {u"Rotate180_", u"Rotate180", 400, 300}, {u"RotateHor_", u"RotateHor", 400, 300},
               {u"RotateVer_", u"RotateVer", 400, 300}, {u"RotateR90", u"RotateR90", 300, 400}};
  auto selected = [this](const std::u16string& name) {
    return static_cast<dui::COptionUI*>(Control(name.c_str()))->IsSelected();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.button).toStdString());
    Click(window, u"t2_Rotate");
    Click(window, c.button);
    EXPECT_EQ(view->GetImageWidth(), c.width);
    EXPECT_EQ(view->GetImageHeight(), c.height);
    // A half turn or a mirroring keeps 400 by 300, so for those rows only this flag shows that the
    // page was changed.
    EXPECT_NE(view->IsModified(), 0);
    EXPECT_TRUE(selected(c.text_option));
    EXPECT_TRUE(selected(std::u16string(c.text_option) + u"_"));
    EXPECT_FALSE(Enabled(u"edt_RotateUser"));
    // Choosing the typed angle releases the picture button and opens the angle field, which a
    // fixed turn keeps disabled.
    Click(window, u"RotateUser");
    EXPECT_FALSE(selected(std::u16string(c.text_option) + u"_"));
    EXPECT_TRUE(Enabled(u"edt_RotateUser"));
    // Cancelling brings the 400-pixel width back and clears the text button, so each row turns an
    // unturned page.
    Click(window, u"RotateCancelBtn");
    EXPECT_EQ(view->GetImageWidth(), 400);
    EXPECT_FALSE(selected(c.text_option));
  }
}

// Needs no window, since the parser is a free function from text to an optional angle.
TEST(TypedRotation, WholeDegreesFromMinusFifteenToFifteen) {
  // No value means refused. 15 and -15 are the last accepted and 16 and -16 the first refused. A
  // leading space or plus sign is refused although common number parsers take them, and "-0"
  // counts as 0.
  struct Case {
    const char* text;
    std::optional<int> angle;
  } cases[] = {{"7", 7},
               {"-15", -15},
               {"0", 0},
               {"15", 15},
               {"16", std::nullopt},
               {"-16", std::nullopt},
               {"--5", std::nullopt},
               {"-", std::nullopt},
               {"5-", std::nullopt},
               {"1.5", std::nullopt},
               {"", std::nullopt},
               {" 5", std::nullopt},
               {"+5", std::nullopt},
               {"-0", 0}};
  for (const Case& c : cases) EXPECT_EQ(TypedRotationAngle(QString::fromLatin1(c.text)), c.angle) << c.text;
}

TEST_F(MainWindowTest, RefusedTypedAngleBringsBackTheTextOfFocusTime) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 400, 300)});
  Click(window, u"t2_Rotate");
  dui::CControlUI* field = Control(u"edt_RotateUser");
  field->SetText(QStringLiteral("3"));
  // The focus notice is the moment the text to fall back on, "3", is remembered.
  Notify(window, u"edt_RotateUser", "setfocus");
  field->SetText(QStringLiteral("16"));
  // 16 lies outside the allowed range, so leaving the field puts "3" back.
  Notify(window, u"edt_RotateUser", "killfocus");
  EXPECT_EQ(field->GetText(), QStringLiteral("3"));
  // An allowed angle stays as typed when the field loses focus.
  field->SetText(QStringLiteral("-7"));
  Notify(window, u"edt_RotateUser", "killfocus");
  EXPECT_EQ(field->GetText(), QStringLiteral("-7"));
}

TEST_F(MainWindowTest, BrushSizeIsClampedAndShownAsTooltip) {
  TestMainWindow& window = Open();
  auto* slider = static_cast<dui::CSliderUI*>(Control(u"NoiseBrushSlider"));
  slider->SetValue(slider->GetMaxValue());
  // The notice is sent by hand after the value is set; the tooltip and the size label are checked
  // as its results.
  Notify(window, u"NoiseBrushSlider", "valuechanged");
  EXPECT_EQ(slider->GetToolTip(), QString::number(slider->GetMaxValue()));
  // The label is fixed at twice the slider's value, so a value of 20 would make it 40 wide.
  EXPECT_EQ(Control(u"ShowRoundSize")->GetFixedWidth(), 2 * slider->GetMaxValue());
}

TEST_F(MainWindowTest, ColourSavesRunTheirConversionAtTheStrengthOfTheIntensityButton) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 400, 300)});
  // Collects the mode of every conversion run so far, in order, so one comparison checks both
  // which ran and in what sequence.
  const auto modes = [&] {
    std::vector<int> ran;
    for (const RecordingAuxColour::Run& run : aux_.Runs()) ran.push_back(run.mode);
    return ran;
  };
  Click(window, u"pic_seal");
  Click(window, u"pic_shading");
  Click(window, u"pic_throld");
  EXPECT_EQ(modes(), (std::vector<int>{5, 4, 7}));

  // The strength follows the applied kind; a kind without strengths keeps the last one.
  struct Case {
    // The button's number is not the strength: under kind 3 the third button gives 2, under kind 2
    // the fourth gives -3.
    int kind;
    const char16_t* button;
    int intensity;
  } cases[] = {{3, u"PicIntensity3", 2}, {4, u"PicIntensity5", 2}, {2, u"PicIntensity4", -3}, {5, u"PicIntensity1", 1}};
  for (const Case& c : cases) {
    window.SetAppliedColourKind(c.kind);
    Click(window, c.button);
    ASSERT_FALSE(aux_.Runs().empty());
    // Whatever the kind, an intensity button runs mode 9, and only the strength varies.
    EXPECT_EQ(aux_.Runs().back().mode, 9);
    EXPECT_EQ(aux_.Runs().back().intensity, c.intensity) << QString::fromUtf16(c.button).toStdString();
  }

  // The colour popup's choice (1391): its conversion, then the page is selected again; a name
  // that is no option runs nothing.
  const std::size_t before = aux_.Runs().size();
  // SendMessage returns only after the message is handled, so the name can travel as a bare
  // pointer and its run is already recorded on the next line.
  window.SendMessage(kMsgColourModeChosen, 0, reinterpret_cast<LPARAM>(u"pic_auto"));
  window.SendMessage(kMsgColourModeChosen, 0, reinterpret_cast<LPARAM>(u"pic_other"));
  // Exactly one more run for the two messages: the unknown name, sent second, added none.
  ASSERT_EQ(aux_.Runs().size(), before + 1);
  EXPECT_EQ(aux_.Runs().back().mode, 10);
  EXPECT_EQ(window.GetCurrentPage(), 0);
}

// Every road by which a turned page is saved: a save the disk cannot take is told with its reason,
// leaves the file as it was and the turn on screen, still unsaved, and the page stays shown when
// another is chosen; a save that works reloads the page's thumbnail, also through the question.
TEST_F(MainWindowTest, AFailedSaveIsToldAndKeepsTheEditOnScreen) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 400, 300), Jpeg("b.jpg", 400, 300)});
  ImageControlEx* view = window.GetImageView();
  // The first page's file, which every case turns, saves and reads back.
  const std::filesystem::path file(win::utf16_to_utf8(window.GetPageFiles()[0]));
  // Builds an edit for panes whose own tools do not turn the page: open the pane, then turn the
  // view directly, so that the pane's save has a change to write.
  const auto turnInPane = [&](const char16_t* tool) {
    // The tool name is captured by value because the parameter is gone once this lambda has been
    // returned; everything else outlives the table.
    return [&, tool] {
      Click(window, tool);
      view->RotationImage(0, QStringLiteral("R"));
    };
  };
  // One way to leave an unsaved turn on the page and one way to save it. The checks below are the
  // same for every pair.
  struct Case {
    const char* name;
    std::function<void()> edit;
    std::function<void()> save;
  } cases[] = {
      {"rotate pane", [&] { Click(window, u"t2_Rotate"), Click(window, u"RotateR90"); },
       [&] { Click(window, u"RotateSaveBtn"); }},
      {"cut pane", turnInPane(u"t2_cut"), [&] { Click(window, u"CutSaveBtn"); }},
      {"frame pane", turnInPane(u"t2_rect"), [&] { Click(window, u"FrameSelectSaveBtn"); }},
      {"save button", [&] { view->RotationImage(0, QStringLiteral("R")); }, [&] { Click(window, u"t_save"); }},
      {"question on leaving", [&] { view->RotationImage(0, QStringLiteral("R")); },
       [&] { window.ResolvePendingEdit(); }},
  };
  for (const Case& c : cases) {
    // The full disk comes first: its pass ends with the edit declined, so the successful save
    // starts from the unchanged page.
    for (const bool diskFull : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (diskFull ? ", disk full" : ", saved"));
      window.GetFileList()->SelectItem(0);
      ASSERT_EQ(window.GetCurrentPage(), 0);
      // Measured afresh in each pass, because every successful save turns the file for good: 400
      // by 300 becomes 300 by 400, and the next case turns that back.
      const cv::Size before(view->GetImageWidth(), view->GetImageHeight());
      const std::string bytes = test_support::read_file(file);
      c.edit();
      // Cleared after the edit, so only what the save itself says is kept. The answer 1 accepts
      // saving when a question comes; 2 further down declines it.
      prompts_.questions.clear();
      prompts_.answer = 1;
      const int thumbnails = window.GetFileList()->GetThumbnailRequestCount();
      // Optional so that the limit covers only the failing passes and can be lifted in the middle
      // of one. Leaving the pass also ends it.
      std::optional<test_support::FileSizeLimit> limit;
      // A quarter of the present size, so the new picture cannot be written whole: a file of 8000
      // bytes would leave room for 2000.
      if (diskFull) limit.emplace(bytes.size() / 4);
      c.save();
      const cv::Size turned(before.height, before.width);
      // The turned picture stays on screen whether or not the save worked; the file and the
      // modified flag tell the two apart.
      EXPECT_EQ(cv::Size(view->GetImageWidth(), view->GetImageHeight()), turned);
      if (!diskFull) {
        IMAGE_FILE_INFO info;
        GetImageInfo(&info, file, 1);
        EXPECT_EQ(cv::Size(info.width, info.height), turned);
        EXPECT_EQ(view->IsModified(), 0);
        // Exactly one thumbnail request per successful save; a second one would be needless work.
        EXPECT_EQ(window.GetFileList()->GetThumbnailRequestCount() - thumbnails, 1);
        continue;
      }
      // Reading the back of an empty list is undefined, so silence becomes an empty text, which
      // then fails the check.
      const QString told = prompts_.questions.empty() ? QString() : prompts_.questions.back();
      // Only the beginning is fixed: the message, the file's name and the reason. Further text may
      // follow.
      EXPECT_TRUE(told.startsWith(QStringLiteral("页面未能保存：\na.jpg\n磁盘空间不足。"))) << told.toStdString();
      // Compared byte for byte, so a file cut short by the failed write would be noticed.
      EXPECT_EQ(test_support::read_file(file), bytes);
      EXPECT_EQ(view->IsModified(), 1);
      EXPECT_EQ(window.GetFileList()->GetThumbnailRequestCount(), thumbnails);
      // Choosing the other page asks again; while the disk stays full, the page stays shown with
      // its edit.
      prompts_.questions.clear();
      // The answer is still to save, so two prompts are due: the question, then the report that
      // the second attempt failed as well.
      window.GetFileList()->SelectItem(1);
      ASSERT_EQ(prompts_.questions.size(), 2u);
      EXPECT_EQ(prompts_.questions[0], QStringLiteral("是否保存对当前文件的更改？"));
      EXPECT_EQ(window.GetCurrentPage(), 0);
      EXPECT_EQ(cv::Size(view->GetImageWidth(), view->GetImageHeight()), turned);
      // Lifted before declining, so that the file staying as it was is owed to the answer and not
      // to the full disk.
      limit.reset();
      // Declined, the edit goes and the file stays as it was.
      prompts_.answer = 2;
      window.ResolvePendingEdit();
      EXPECT_EQ(view->IsModified(), 0);
      EXPECT_EQ(cv::Size(view->GetImageWidth(), view->GetImageHeight()), before);
      EXPECT_EQ(test_support::read_file(file), bytes);
    }
  }
}

// Save as writes the shown page in the kind of file chosen; one it cannot write is told, naming
// the file and why; a cancel says nothing.
TEST_F(MainWindowTest, SaveAsWritesTheChosenFileOrSaysWhyNot) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 400, 300)});
  window.GetFileList()->SelectItem(0);
  const std::filesystem::path folder =
      std::filesystem::path(win::utf16_to_utf8(window.GetPageFiles()[0])).parent_path();
  // A null message means nothing may be said, which holds both for a file that was written and for
  // an empty path, the cancelled dialog.
  const struct {
    std::filesystem::path chosen;
    const char* told;
  } cases[] = {
      {folder / "copy.png", nullptr},
      {{}, nullptr},
      {folder / "copy.gif", "页面未能保存：\ncopy.gif\n无法保存为这种文件类型，请选择BMP、JPEG、PNG或TIFF。"},
      {folder / "gone" / "copy.bmp", "页面未能保存：\ncopy.bmp\n文件所在的文件夹不存在。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen.string());
    // Replaces the file dialog with one that answers at once with this row's path. It refers to
    // the row, so each pass installs its own.
    InstallImageSaveDialog([&](const std::u16string&) { return c.chosen.u16string(); });
    prompts_.questions.clear();
    Click(window, u"tool_saveas");
    if (c.told) {
      ASSERT_EQ(prompts_.questions.size(), 1u);
      EXPECT_EQ(prompts_.questions[0], QString::fromUtf8(c.told));
    } else {
      EXPECT_TRUE(prompts_.questions.empty());
    }
    // Of the silent rows only the one with a path must leave a file. Reading it back proves it is
    // a picture of the page's size, since an unreadable file would give an empty one.
    if (!c.told && !c.chosen.empty()) {
      EXPECT_EQ(cv::imread(c.chosen.string()).size(), cv::Size(400, 300));
    }
  }
  // The installed dialog refers to the loop's locals, so it is taken out before the test ends and
  // cannot be called by a later one.
  SetSaveImgDialog(nullptr);
}

}  // namespace
}  // namespace main_window_test
