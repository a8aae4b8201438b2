// The pro-cut window: lines from edits and sliders with the base-line confirmation, both line
// modes, a page adjusted by its band, single-page scope and the arrow keys, the run in cut and
// clear mode, the empty-cut question and a close during the run.
#include "batch/pro_cut_window.h"

#include <QTest>
#include <opencv2/imgcodecs.hpp>

#include <dui/basic_controls.h>
#include <win/messages.h>

#include "batch_window_test_base.h"
#include "controls/rubber_band.h"
#include "controls/slider_ex.h"
#include "foundation/image_files.h"
#include "foundation/page_list.h"
#include "foundation/program_messages.h"
#include "foundation/startup.h"
#include "imageviews/image_control_ex2.h"

namespace batch_test {
namespace {

using startup_test::WaitUntil;

// The tests run the window on generated page files and check both its controls and the files it
// leaves behind. The fixture's hooks answer the window's questions from preset values and record
// each one, so a test can tell when and how often it was asked. The usual path is to make the
// pages, open the window, wait for the preview, set the lines, run, and then compare sizes,
// resolutions or checksums. Line texts are given in the order top, bottom, left, right.
constexpr int kWidth = 1200;
constexpr int kHeight = 900;

class ProCutWindow : public BatchWindowTest {
 protected:
  // This body runs after the window object is built but before a test opens it, so each test opens
  // the window with the same global value.
  ProCutWindow() { g_nShowProCutDetail = 0; }

  ProCutHooks MakeProCutHooks() {
    ProCutHooks hooks;
    // Counts the questions as well as answering them, which lets a test prove that none was asked.
    hooks.confirmBaseLines = [this](bool& dontAskAgain) {
      ++confirmations;
      dontAskAgain = tickDontAskAgain;
      return confirmAnswer;
    };
    hooks.askEmptyCut = [this](const std::u16string& fileName, bool& dontAskAgain) {
      emptyCutAsked.push_back(fileName);
      // The name was just added, so size - 1 is the index of this question. A question with no
      // prepared answer makes at() throw instead of reading past the end.
      const auto [answer, tick] = emptyCutAnswers.at(emptyCutAsked.size() - 1);
      dontAskAgain = tick;
      return answer;
    };
    return hooks;
  }
  dui::CPaintManagerUI& Pm() { return window.GetPaintManager(); }
  void OpenReady() {
    Open(window, QStringLiteral("专业裁剪"));
    WaitReady();
  }
  // Both conditions are needed before a test pages or sets lines: the page is prepared and the
  // page number field is enabled again. A failed ASSERT leaves only this helper, not the calling
  // test.
  void WaitReady() {
    ASSERT_TRUE(WaitUntil([&] { return window.PreviewReady() && Enabled(Pm(), QStringLiteral("ProCut_Picid")); }))
        << "the preview prepares the page";
  }
  // Takes at most four texts, as names has four entries; with fewer, the remaining edits keep
  // their text. It does not send the notification for leaving an edit.
  void SetEdits(const std::vector<QString>& texts) {
    const char16_t* names[] = {u"Edit_left_up", u"Edit_left_down", u"Edit_left_left", u"Edit_left_right"};
    for (std::size_t i = 0; i < texts.size(); ++i) Pm().FindControl(QString::fromUtf16(names[i]))->SetText(texts[i]);
  }
  std::vector<QString> Edits() {
    return {Text(Pm(), QStringLiteral("Edit_left_up")), Text(Pm(), QStringLiteral("Edit_left_down")),
            Text(Pm(), QStringLiteral("Edit_left_left")), Text(Pm(), QStringLiteral("Edit_left_right"))};
  }
  // Types the lines and leaves the last edit, as a user does.
  void TypeLines(const std::vector<QString>& texts) {
    SetEdits(texts);
    // One notification from the last edit is enough to take over all four lines, so a call raises
    // at most one confirmation.
    Pm().SendNotify(Pm().FindControl(QStringLiteral("Edit_left_right")), QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS));
  }
  CSliderExUI* Slider(const char16_t* name) { return dui::FindControlAs<CSliderExUI>(Pm(), name); }
  // Moves the horizontal slider's first thumb to value: notifications while dragging, then the release.
  void DragLeftThumb(int value) {
    CSliderExUI* slider = Slider(u"sldexHor");
    slider->SetValue(value);
    Pm().SendNotify(slider, QLatin1String(dui::DUI_MSGTYPE_VALUECHANGED), kSliderDragging);
    Pm().SendNotify(slider, QLatin1String(dui::DUI_MSGTYPE_VALUECHANGED), kSliderReleased);
  }
  void Select(const char16_t* option) {
    auto* control = dui::FindControlAs<dui::COptionUI>(Pm(), option);
    ASSERT_NE(control, nullptr);
    control->Selected(true);
  }
  // closed stays -1 while the window is open; any other value is its result. The limit is long
  // because the pages are processed before the window closes.
  void RunToEnd() {
    Click(Pm(), QStringLiteral("ProCutButtonOK"));
    ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 120000));
  }
  // Gives width, height and horizontal resolution in one text, for example "1000 700 300".
  static std::string Identify(const std::filesystem::path& file) {
    return Shell("identify -units PixelsPerInch -format '%w %h %x' " + Quoted(file));
  }

  // 1 accepts the new base lines, 2 refuses them.
  int confirmAnswer = 1;
  bool tickDontAskAgain = false;
  int confirmations = 0;
  // One pair for each expected question, in order: the answer and whether "don't ask again" is
  // ticked.
  std::vector<std::pair<int, bool>> emptyCutAnswers;
  std::vector<std::u16string> emptyCutAsked;
  // Declared last, so the answers and counters its hooks use are built before it and destroyed
  // after it.
  ObservedWindow<CProCutWindow> window{QStringLiteral("BatchProCut.xml"), &list, MakeHooks(), MakeProCutHooks()};
};

TEST_F(ProCutWindow, EditedLinesBecomeTheBaseInBothLineModes) {
  MakePages({{"a.jpg", PageKind::kColour}, {"b.jpg", PageKind::kColour}}, 0, kWidth, kHeight);
  OpenReady();
  EXPECT_EQ(Text(Pm(), QStringLiteral("Label_InfoSrc1Temp")), QStringLiteral("1200*900"));
  EXPECT_EQ(Text(Pm(), QStringLiteral("Label_InfoDes1Temp")), QStringLiteral("1200*900")) << "clear keeps the size";
  EXPECT_EQ(Text(Pm(), QStringLiteral("labFileName")), QStringLiteral("a.jpg"));
  TypeLines({"100", "100", "100", "100"});
  EXPECT_EQ(confirmations, 1);
  // The edits are margins from the page's edges: right is 1200 - 100 = 1100 and bottom is 900 -
  // 100 = 800.
  EXPECT_TRUE(RectsEqual(window.BaseCutRect(), RECT{100, 100, 1100, 800}));
  Click(Pm(), QStringLiteral("CutOutOfChoice"));
  EXPECT_EQ(Text(Pm(), QStringLiteral("Label_InfoDes1Temp")), QStringLiteral("1000*700"));
  // The sliders follow: the preview's rectangle less the margins at the preview's scale.
  const float scale = window.Preview()->GetScale();
  const RECT preview = window.Preview()->GetPos();
  const RECT slider = window.SliderRect();
  // The margin is cut to a whole pixel once and then taken off both sides; rounding the doubled
  // margin instead could differ by a pixel.
  const int margin = static_cast<int>(100 * scale);
  EXPECT_EQ(slider.right - slider.left, preview.right - preview.left - 2 * margin);
  EXPECT_EQ(slider.bottom - slider.top, preview.bottom - preview.top - 2 * margin);
  startup_test::SaveScreenshot(Pm(), QStringLiteral("procut_edge_lines"), QStringLiteral("batch"));

  Select(u"optExportSave");
  EXPECT_EQ(window.LineMode(), CutLineMode::kCentre);
  // The same rectangle measured from the page's centre: 900 / 2 - 100 = 350 up and down, 1200 / 2
  // - 100 = 500 left and right.
  EXPECT_EQ(Edits(), (std::vector<QString>{"350", "350", "500", "500"}));
  EXPECT_TRUE(Visible(Pm(), QStringLiteral("rightCenterIcon")));
  startup_test::SaveScreenshot(Pm(), QStringLiteral("procut_centre_lines"), QStringLiteral("batch"));
  // In centre mode "--" means no line on that side, so the base becomes the whole page.
  TypeLines({"--", "--", "--", "--"});
  EXPECT_TRUE(RectsEqual(window.BaseCutRect(), RECT{0, 0, kWidth, kHeight}));
  EXPECT_EQ(Text(Pm(), QStringLiteral("Label_InfoDes1Temp")), QStringLiteral("1200*900"));
  Select(u"optExportCut");
  // The whole page is kept across the switch and reads as margins of 0 in edge mode.
  EXPECT_EQ(Edits(), (std::vector<QString>{"0", "0", "0", "0"}));
  EXPECT_FALSE(Visible(Pm(), QStringLiteral("rightCenterIcon")));
}

TEST_F(ProCutWindow, ACancelledConfirmationPutsLinesSlidersAndBandBack) {
  MakePages({{"a.jpg", PageKind::kColour}}, 0, kWidth, kHeight);
  OpenReady();
  // Kept to compare with after the refusal, which must restore slider and band exactly.
  const RECT slider = window.SliderRect();
  const RECT band = window.Band()->GetPos();
  confirmAnswer = 2;
  DragLeftThumb(slider.left + 60);
  EXPECT_EQ(confirmations, 1) << "asked at the release only";
  EXPECT_EQ(Edits(), (std::vector<QString>{"0", "0", "0", "0"}));
  EXPECT_TRUE(RectsEqual(window.SliderRect(), slider));
  EXPECT_TRUE(RectsEqual(window.Band()->GetPos(), band));
  // A second refusal, this time through the edits, as they reach the base by another way than the
  // sliders.
  TypeLines({"50", "0", "0", "0"});
  EXPECT_EQ(Edits(), (std::vector<QString>{"0", "0", "0", "0"})) << "the edits follow the sliders again";
  EXPECT_TRUE(RectsEqual(window.BaseCutRect(), RECT{0, 0, kWidth, kHeight}));

  confirmAnswer = 1;
  tickDontAskAgain = true;
  DragLeftThumb(slider.left + 60);
  // Two refused questions and this accepted one. The tick comes with the third, so it takes effect
  // from the next change on.
  EXPECT_EQ(confirmations, 3);
  const int left = Text(Pm(), QStringLiteral("Edit_left_left")).toInt();
  // 60 pixels on the slider are 60 / scale pixels on the page; the tolerance of 3 allows for
  // rounding on the way.
  EXPECT_NEAR(left, 60 / window.Preview()->GetScale(), 3.0);
  EXPECT_EQ(window.BaseCutRect().left, left);
  EXPECT_EQ(window.Band()->GetPos().left, band.left + 60) << "the band follows the sliders";
  // The left line keeps the value the slider gave and only top and bottom change. This would have
  // been the fourth question.
  TypeLines({"10", "10", QString::number(left), "0"});
  EXPECT_EQ(confirmations, 3) << "don't ask again holds for the window's life";
  EXPECT_TRUE(RectsEqual(window.BaseCutRect(), RECT{left, 10, kWidth, kHeight - 10}));
}

TEST_F(ProCutWindow, DraggingAThumbMovesTheLinesAndAsksOnlyAtTheRelease) {
  MakePages({{"a.jpg", PageKind::kColour}}, 0, kWidth, kHeight);
  OpenReady();
  CSliderExUI* slider = Slider(u"sldexHor");
  const RECT thumb = slider->GetThumbRect();
  const RECT band = window.Band()->GetPos();
  const RECT before = window.SliderRect();
  // The middle of the thumb, so that the press lands on it. This test sends real mouse events to
  // the widget, where DragLeftThumb sends the notifications itself.
  const int x = (thumb.left + thumb.right) / 2;
  const int y = (thumb.top + thumb.bottom) / 2;
  QWidget* widget = window.GetWidget();
  QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(x, y));
  QTest::mouseMove(widget, QPoint(x + 30, y));
  EXPECT_EQ(confirmations, 0) << "no question while dragging";
  const int dragged = Text(Pm(), QStringLiteral("Edit_left_left")).toInt();
  EXPECT_GT(dragged, 0) << "the edit follows the thumb";
  EXPECT_TRUE(RectsEqual(window.BaseCutRect(), RECT{0, 0, kWidth, kHeight})) << "the base waits for the release";
  // Released 30 pixels beyond the last move, so the final line must lie further in than the one
  // read while dragging.
  QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(x + 60, y));
  EXPECT_EQ(confirmations, 1);
  const int left = Text(Pm(), QStringLiteral("Edit_left_left")).toInt();
  EXPECT_GT(left, dragged);
  EXPECT_EQ(window.BaseCutRect().left, left);
  // Compares how far each has moved, so the check does not depend on where band and slider
  // started.
  EXPECT_EQ(window.Band()->GetPos().left - band.left, window.SliderRect().left - before.left)
      << "the band follows the thumb";
}

TEST_F(ProCutWindow, CutModeCutsClearModeWhitensAndWholeImagesStayUntouched) {
  const auto files = MakePages({{"a.jpg", PageKind::kColour}, {"b.jpg", PageKind::kColour}}, 0, kWidth, kHeight);
  // A resolution unlike the first page's 300 shows that it is taken from each page and not from
  // the first one or a default.
  SetMyExifInfo(files[1], 150);
  OpenReady();
  TypeLines({"100", "100", "100", "100"});
  Click(Pm(), QStringLiteral("CutOutOfChoice"));
  RunToEnd();
  EXPECT_EQ(window.closed, 1);
  EXPECT_EQ(Identify(files[0]), "1000 700 300");
  EXPECT_EQ(Identify(files[1]), "1000 700 150") << "each page keeps its resolution";
  // The page list in memory must carry the new size as well as the file.
  EXPECT_EQ(g_vecImageUnits.copy(0)->width, 1000);
  EXPECT_EQ(g_vecImageUnits.copy(1)->height, 700);
  // Nothing but the two pages may remain in the folder, so a temporary file left by the run would
  // fail here.
  EXPECT_TRUE(StrayFiles(pages.path(), {"a.jpg", "b.jpg"}).empty());
}

TEST_F(ProCutWindow, ClearModeKeepsTheSizeWithAWhiteFrame) {
  const auto files = MakePages({{"a.jpg", PageKind::kColour}}, 0, kWidth, kHeight);
  OpenReady();
  TypeLines({"100", "100", "100", "100"});
  // No click on CutOutOfChoice before this: the window opens in clear mode.
  RunToEnd();
  EXPECT_EQ(window.closed, 1);
  EXPECT_EQ(Identify(files[0]), "1200 900 300");
  const cv::Mat page = cv::imread(files[0].string(), cv::IMREAD_COLOR);
  // One point in each margin: left, top, right and bottom. The top one, at y = 95, lies only 5
  // pixels outside the line at 100, so it also checks that the white reaches close to the line.
  for (const cv::Point at : {cv::Point(50, 450), cv::Point(600, 95), cv::Point(1150, 450), cv::Point(600, 850)}) {
    const cv::Vec3b pixel = page.at<cv::Vec3b>(at);
    // The channels must average above 245 rather than equal 255, because JPEG compression can
    // shift white slightly.
    EXPECT_GT(pixel[0] + pixel[1] + pixel[2], 3 * 245) << at;
  }
}

TEST_F(ProCutWindow, CentreModeWithoutLinesLeavesFilesByteIdentical) {
  const auto files = MakePages({{"a.jpg", PageKind::kColour}}, 0, kWidth, kHeight);
  // A checksum rather than a size: saving the JPEG again would keep 1200 by 900 but could change
  // its bytes.
  const std::string before = Md5(files[0]);
  OpenReady();
  Select(u"optExportSave");
  TypeLines({"--", "--", "--", "--"});
  Click(Pm(), QStringLiteral("CutOutOfChoice"));
  RunToEnd();
  EXPECT_EQ(window.closed, 1);
  EXPECT_EQ(Md5(files[0]), before);
}

TEST_F(ProCutWindow, AnAdjustedPageIsCutByItsOwnBand) {
  const auto files = MakePages({{"a.jpg", PageKind::kColour}, {"b.jpg", PageKind::kColour}}, 0, kWidth, kHeight);
  OpenReady();
  TypeLines({"100", "100", "100", "100"});
  RubberBandControl* band = window.Band();
  RECT moved = band->GetPos();
  moved.left += 30;
  moved.bottom -= 20;
  band->SetPos(moved);
  // SetPos only moves the control; this message tells the window that the band was released at a
  // new place, which marks the page as adjusted. It is handled before the call returns, so CutData
  // can be read at once.
  win::send_message(window.GetHWND(), kMsgClipPreviewUpdate, reinterpret_cast<WPARAM>(band), kBandReleased);
  ASSERT_EQ(window.CutData(0).adjusted, 1);
  const __cutData adjusted = window.CutData(0);
  // Worked out from the band and preview position the window stored, so the expected size carries
  // the same rounding from screen to page pixels as the cut.
  const RECT expected = ControlRectToImageRect(adjusted.band, adjusted.previewPos, {kWidth, kHeight});
  const std::string size =
      std::to_string(expected.right - expected.left) + " " + std::to_string(expected.bottom - expected.top);
  Click(Pm(), QStringLiteral("CutOutOfChoice"));
  EXPECT_EQ(Text(Pm(), QStringLiteral("Label_InfoDes1Temp")).replace(u'*', u' ').toStdString(), size)
      << "the result size is the band's";
  startup_test::SaveScreenshot(Pm(), QStringLiteral("procut_adjusted_band"), QStringLiteral("batch"));
  Click(Pm(), QStringLiteral("ProCut_Nextview"));
  WaitReady();
  EXPECT_EQ(window.CutData(0).adjusted, 1) << "kept when leaving the page";
  EXPECT_EQ(window.CutData(1).adjusted, 0);
  RunToEnd();
  EXPECT_EQ(Identify(files[0]), size + " 300");
  // This page was never adjusted, so the margins of 100 give 1200 - 200 by 900 - 200.
  EXPECT_EQ(Identify(files[1]), "1000 700 300") << "every other page by the base lines";
}

TEST_F(ProCutWindow, SinglePageScopeAndTypedPages) {
  const auto files = MakePages({{"a0.jpg", PageKind::kColour},
                                {"b1L.jpg", PageKind::kColour},
                                {"c2R.jpg", PageKind::kColour},
                                {"d3.jpg", PageKind::kColour},
                                {"e4L.jpg", PageKind::kColour},
                                {"f5r.jpg", PageKind::kColour}},
                               0, 600, 450);
  OpenReady();
  // A name ending in upper-case L or R before the extension is a book half. That leaves out b1L,
  // c2R and e4L.
  EXPECT_EQ(window.SinglePages(), (std::vector<int>{0, 3, 5})) << "lower-case r is a single page";
  EXPECT_TRUE(Enabled(Pm(), QStringLiteral("optImportSimple")));
  Select(u"optImportSimple");
  EXPECT_EQ(window.PageScope(), CProCutWindow::kScopeSinglePages);
  auto* picid = Pm().FindControl(QStringLiteral("ProCut_Picid"));
  picid->SetText(QStringLiteral("2"));
  // Within this scope the typed number counts single pages only: 2 is the second entry of {0, 3,
  // 5}, so page index 3.
  Pm().SendNotify(picid, QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS));
  EXPECT_EQ(window.CurrentPage(), 3);
  EXPECT_EQ(Text(Pm(), QStringLiteral("ProCut_Picid")), QStringLiteral("2"));
  EXPECT_EQ(Text(Pm(), QStringLiteral("txt_info")), QStringLiteral("（2/3）"));
  WaitReady();
  Click(Pm(), QStringLiteral("ProCut_Nextview"));
  // Index 4 is e4L.jpg, a book half, so the next button steps over it.
  EXPECT_EQ(window.CurrentPage(), 5);
  WaitReady();
  // Taken after the paging and just before the lines, so any difference comes from the lines or
  // the run.
  const std::vector<std::string> before = Md5s(files);
  TypeLines({"10", "10", "10", "10"});
  RunToEnd();
  for (std::size_t i = 0; i < files.size(); ++i) {
    const bool single = i == 0 || i == 3 || i == 5;
    // Checks both ways: single pages must change and book halves must keep their bytes.
    EXPECT_EQ(Md5(files[i]) != before[i], single) << files[i];
  }
}

TEST_F(ProCutWindow, OnlyBookHalvesDisableTheSinglePageScope) {
  MakePages({{"aL.jpg", PageKind::kColour}, {"aR.jpg", PageKind::kColour}}, 0, 600, 450);
  OpenReady();
  EXPECT_TRUE(window.SinglePages().empty());
  EXPECT_FALSE(Enabled(Pm(), QStringLiteral("optImportSimple")));
}

TEST_F(ProCutWindow, ArrowKeysPageOnlyWhileTheButtonsAreEnabled) {
  MakePages({{"a.jpg", PageKind::kColour}, {"b.jpg", PageKind::kColour}, {"c.jpg", PageKind::kColour}}, 0, 600, 450);
  OpenReady();
  // The key is handled within the call, so the page index has changed while its preview is still
  // being prepared.
  win::send_message(window.GetHWND(), dui::WM_KEYDOWN, dui::VK_RIGHT, 0);
  EXPECT_EQ(window.CurrentPage(), 1);
  // The next page is being prepared: the buttons and so the keys do nothing yet.
  EXPECT_FALSE(Enabled(Pm(), QStringLiteral("ProCut_Nextview")));
  win::send_message(window.GetHWND(), dui::WM_KEYDOWN, dui::VK_RIGHT, 0);
  EXPECT_EQ(window.CurrentPage(), 1);
  WaitReady();
  win::send_message(window.GetHWND(), dui::WM_KEYDOWN, dui::VK_LEFT, 0);
  // This also shows that the second right key was dropped and not held back: a late step to page 2
  // would leave page 1 here.
  EXPECT_EQ(window.CurrentPage(), 0);
}

TEST_F(ProCutWindow, TheEmptyCutQuestionIsAnsweredPerPageUntilRemembered) {
  const auto files = MakePages(
      {{"a.jpg", PageKind::kColour}, {"b.jpg", PageKind::kColour}, {"c.jpg", PageKind::kColour}}, 0, 600, 450);
  const std::string first = Md5(files[0]);
  OpenReady();
  Click(Pm(), QStringLiteral("CutOutOfChoice"));
  // Lines that cross: left beyond right.
  SetEdits({"0", "0", "400", "400"});
  // Page a is skipped with 2; page b is cut with 1 and the answer is remembered. A question for
  // page c would find no entry and throw.
  emptyCutAnswers = {{2, false}, {1, true}};
  RunToEnd();
  EXPECT_EQ(window.closed, 1);
  EXPECT_EQ(emptyCutAsked, (std::vector<std::u16string>{u"a.jpg", u"b.jpg"})) << "c.jpg takes the remembered answer";
  EXPECT_EQ(Md5(files[0]), first) << "skipped";
  // An empty cut that is accepted leaves a page of 1 by 1 pixel and keeps the resolution.
  EXPECT_EQ(Identify(files[1]), "1 1 300");
  EXPECT_EQ(Identify(files[2]), "1 1 300");
}

TEST_F(ProCutWindow, ACloseDuringTheRunStopsAfterThePageInHand) {
  // With 40 pages there is still work left when the close arrives.
  const auto files = MakePages(ManyPages(40), 0, kWidth, kHeight);
  OpenReady();
  TypeLines({"100", "100", "100", "100"});
  StopPlan plan(3, QStringLiteral("procut_running"));
  plan.start = QStringLiteral("ProCutButtonOK");
  plan.progress = QStringLiteral("Label_progress");
  plan.prefix = Text(Pm(), QStringLiteral("MProgressTemp"));
  StopMidway(window, files, plan);
}

}  // namespace
}  // namespace batch_test
