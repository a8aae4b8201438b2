// Standard size: the paper table and pixel sizes, each fit mode by pixel check, the background
// colour, the window's size fields, resolutions, the three shares and a close during the run.
#include "batch/standard_window.h"

#include <dui/list.h>

#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "batch_window_test_base.h"
#include "foundation/image_files.h"
#include "foundation/page_list.h"

namespace batch_test {
namespace {

using startup_test::WaitUntil;

// Pins the table by index. Style 1 swaps the two sides, so paper 1 turns from 210 x 297 into 297 x
// 210 and paper 3 comes out as 500 x 353.
TEST(StandardSize, PaperTableAndPixelSizes) {
  struct Case {
    int paper, style;
    SIZE mm;
  };
  // Index 8 and the out-of-range index -1 both return the size passed as the third argument, here
  // 123 x 45, so an unselected combo still yields a usable size.
  for (const Case& c : {Case{1, 0, {210, 297}}, Case{1, 1, {297, 210}}, Case{0, 0, {297, 420}}, Case{3, 1, {500, 353}},
                        Case{7, 0, {216, 356}}, Case{8, 0, {123, 45}}, Case{-1, 0, {123, 45}}}) {
    const SIZE mm = PaperSizeMm(c.paper, c.style, {123, 45});
    EXPECT_EQ(mm.cx, c.mm.cx) << c.paper;
    EXPECT_EQ(mm.cy, c.mm.cy) << c.paper;
  }
  // Pixels are millimetres / 25.4 * dpi with the fraction cut off: 297 / 25.4 * 300 is 3507.87 and
  // must give 3507. Rounding to the nearest pixel would break the page sizes expected further
  // down.
  const SIZE a4 = PagePixels({210, 297}, 300);
  EXPECT_EQ(a4.cx, 2480);
  EXPECT_EQ(a4.cy, 3507);
}

// The image has two colours, so a shifted or scaled copy differs from it somewhere. Its outer
// colour is also far from the red background, which lets the edge checks tell picture from margin
// by a single pixel.
cv::Mat Picture(int width, int height) {
  cv::Mat image(height, width, CV_8UC3, cv::Scalar(30, 90, 150));
  cv::rectangle(image, cv::Rect(width / 4, height / 4, width / 2, height / 2), cv::Scalar(200, 40, 10), cv::FILLED);
  return image;
}

// One item is reused for all modes and only the named fields change between calls. Both alignments
// keep their defaults until the last block, and those defaults centre the image.
TEST(StandardSize, FitModesPlaceTheImageOnThePage) {
  __ThreadParam item;
  item.pageWidth = 2480;
  item.pageHeight = 3507;
  // The colour value holds red in its low byte, while OpenCV stores blue first, so 0x0000FF has to
  // arrive in the page as (0, 0, 255).
  item.background = 0x0000FF;  // red
  const cv::Scalar red(0, 0, 255);
  item.fitMode = 1;
  const cv::Mat small = Picture(1000, 800);
  cv::Mat page = StandardPage(small, item);
  ASSERT_EQ(page.size(), cv::Size(2480, 3507));
  // A zero maximum difference means the pixels were copied without resampling. The place comes
  // from halving the free space: (2480 - 1000) / 2 is 740, and (3507 - 800) / 2 is 1353.5, cut to
  // 1353.
  EXPECT_EQ(cv::norm(page(cv::Rect(740, 1353, 1000, 800)), small, cv::NORM_INF), 0) << "own size at (740, 1353)";
  EXPECT_EQ(page.at<cv::Vec3b>(1352, 740), cv::Vec3b(0, 0, 255)) << "margins in the background, BGR";
  EXPECT_EQ(page.at<cv::Vec3b>(1353, 739), cv::Vec3b(0, 0, 255));
  // Mode 2 keeps the proportions and takes the smaller ratio: 2480 / 4000 is 0.62 and 3507 / 3000
  // is about 1.17, so the picture becomes 2480 x 1860. The four pixels below sit just outside and
  // just inside its first and last rows, 823 and 2682, so an error of one row fails.
  item.fitMode = 2;
  page = StandardPage(Picture(4000, 3000), item);
  EXPECT_EQ(page.at<cv::Vec3b>(822, 0), cv::Vec3b(0, 0, 255));
  EXPECT_NE(page.at<cv::Vec3b>(823, 0), cv::Vec3b(0, 0, 255)) << "2480 x 1860 from row (3507 - 1860) >> 1";
  EXPECT_NE(page.at<cv::Vec3b>(823 + 1859, 2479), cv::Vec3b(0, 0, 255));
  EXPECT_EQ(page.at<cv::Vec3b>(823 + 1860, 2479), cv::Vec3b(0, 0, 255));
  item.fitMode = 3;
  page = StandardPage(Picture(1000, 800), item);
  cv::Mat expected;
  // The expected page is made with the same area interpolation, because the comparison is exact
  // and another method would give slightly different pixels.
  cv::resize(Picture(1000, 800), expected, page.size(), 0, 0, cv::INTER_AREA);
  EXPECT_EQ(cv::norm(page, expected, cv::NORM_INF), 0) << "stretched to the page";
  // With mode 0 nothing is drawn, but the result is still a full page in the background colour
  // rather than an empty image.
  item.fitMode = 0;
  page = StandardPage(Picture(1000, 800), item);
  EXPECT_EQ(cv::norm(page, cv::Mat(page.size(), CV_8UC3, red), cv::NORM_INF), 0) << "no fit mode: blank";
  // Alignment 2 puts the image at the far edge and 0 at the near one: x is 2480 - 1000 = 1480 and
  // y is 0.
  item.fitMode = 1;
  item.alignHor = 2;
  item.alignVer = 0;
  page = StandardPage(small, item);
  EXPECT_EQ(cv::norm(page(cv::Rect(1480, 0, 1000, 800)), small, cv::NORM_INF), 0) << "right and top";
}

// Runs the real dialog on pages made in a temporary list. The helpers change controls the way a
// user would, so that the window's own notification handlers do the work and the tests read back
// its state.
class StandardWindow : public BatchWindowTest {
 protected:
  // The message box of every test and a colour dialog that gives chosenColour.
  BatchToolHooks HooksWithColour() {
    BatchToolHooks hooks = MakeHooks();
    // The hook reads chosenColour when it is called, not when it is installed, so a test can pick
    // another colour after the window has been built.
    hooks.chooseColour = [this](DWORD& colour) {
      colour = chosenColour;
      return true;
    };
    return hooks;
  }
  dui::CPaintManagerUI& Pm() { return window.GetPaintManager(); }
  void Select(const char16_t* combo, int index) {
    auto* control = dui::FindControlAs<dui::CComboUI>(Pm(), combo);
    // A fatal assertion in a helper leaves only the helper. The test goes on, and its later checks
    // report what follows from the missing control.
    ASSERT_NE(control, nullptr);
    control->SelectItem(index);
  }
  void Edit(const char16_t* name, const QString& text) {
    dui::CControlUI* control = Pm().FindControl(QString::fromUtf16(name));
    ASSERT_NE(control, nullptr);
    control->SetText(text);
    // Setting the text alone does not stand for finished typing. The lost-focus notification is
    // what makes the window take the value or put the old one back.
    Pm().SendNotify(control, QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS));
  }
  void RunToEnd() {
    Click(Pm(), QStringLiteral("StandardOKButton"));
    // closed stays -1 while the window is open and then holds the close code, which the callers
    // check themselves. The limit of two minutes leaves room for slow machines.
    ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 120000));
  }
  DWORD chosenColour = 0x0000FF;
  // Declared last, so it is destroyed first, while the colour its hook refers to still exists.
  ObservedWindow<CStandardWindow> window{QStringLiteral("StandardDialog.xml"), &list, HooksWithColour()};
};

TEST_F(StandardWindow, StartWaitsForAFitModeAndPagesGetThePaperSize) {
  std::vector<std::pair<std::string, PageKind>> made;
  for (int i = 0; i < 9; ++i) made.emplace_back("p" + std::to_string(i) + ".jpg", PageKind::kColour);
  const auto files = MakePages(made, 0, 1000, 800);
  Open(window, QStringLiteral("批量规格化"));
  // The window starts on upright A4 without any choice being made.
  EXPECT_EQ(Text(Pm(), QStringLiteral("PaperSize")), QStringLiteral("210mm×297mm"));
  EXPECT_FALSE(Enabled(Pm(), QStringLiteral("StandardOKButton")));
  Click(Pm(), QStringLiteral("Button_color"));
  EXPECT_EQ(window.Background(), 0x0000FFu);
  for (int fit = 1; fit <= 3; ++fit) {
    Select(u"Combo_Mate", fit);
    startup_test::SaveScreenshot(Pm(), QStringLiteral("standard_fit%1").arg(fit), QStringLiteral("batch"));
  }
  // The loop ended on mode 3, which would stretch the picture over the whole page. Going back to
  // mode 1 keeps the margins that the background check at the end reads.
  Select(u"Combo_Mate", 1);
  EXPECT_TRUE(Enabled(Pm(), QStringLiteral("StandardOKButton")));
  RunToEnd();
  EXPECT_EQ(window.closed, 1);
  // A run in which every page succeeds ends without a message box.
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(Text(Pm(), QStringLiteral("Label_progress2")), Text(Pm(), QStringLiteral("Label_progress1")) + "9/9");
  EXPECT_FALSE(Visible(Pm(), QStringLiteral("Label_progress1"))) << "the count already starts with the prefix";
  // File and list record are checked separately: the record has to take over the new size, or it
  // would go on describing the 1000 x 800 picture.
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(Shell("identify -units PixelsPerInch -format '%w %h %x' " + Quoted(files[i])), "2480 3507 300");
    const auto record = g_vecImageUnits.copy(i);
    EXPECT_EQ(record->width, 2480);
    EXPECT_EQ(record->height, 3507);
  }
  const cv::Mat page = cv::imread(files[0].string(), cv::IMREAD_COLOR);
  // The picture begins at (740, 1353), so (100, 100) lies in the margin. The limits are loose
  // because JPEG does not keep colours exactly: pure red may come back with a little blue or
  // green.
  const cv::Vec3b margin = page.at<cv::Vec3b>(100, 100);
  EXPECT_LT(margin[0] + margin[1], 20);
  EXPECT_GT(margin[2], 235) << "a red background";
}

// The preview is the paper the page goes on, as large as the panel holds, from the start and on
// every page it shows: paging, a typed page number and each setting keep it the paper's shape.
TEST_F(StandardWindow, ThePreviewIsThePaperOnEveryPage) {
  MakePages({{"a.jpg", PageKind::kColour}, {"b.jpg", PageKind::kColour}}, 0, 1000, 800);
  Open(window, QStringLiteral("批量规格化"));
  const dui::CContainerUI* panel = window.Navigator().Panel();
  ASSERT_NE(panel, nullptr);
  // Takes the expected shape from the window's current paper size on each call, so the same check
  // serves upright A4 (210 / 297, about 0.71) and landscape (about 1.41).
  const auto paper_shown = [&](const std::string& step) {
    // The positions read below are only current once the pending layout has been carried out.
    Pm().UpdateLayout();
    const RECT preview = window.Navigator().Preview()->GetPos();
    const RECT room = panel->GetPos();
    const double width = preview.right - preview.left;
    const double height = preview.bottom - preview.top;
    const double paper = static_cast<double>(window.PageMillimetres().cx) / window.PageMillimetres().cy;
    // The tolerance absorbs the rounding of the preview's sides to whole pixels.
    EXPECT_NEAR(width / height, paper, 0.02) << step << ": " << width << "x" << height;
    // One side has to come within 6 pixels of the panel. The other is usually shorter, because the
    // paper and the panel rarely have the same proportions.
    EXPECT_TRUE(width >= room.right - room.left - 6 || height >= room.bottom - room.top - 6)
        << step << ": " << width << "x" << height << " in " << room.right - room.left << "x" << room.bottom - room.top;
    EXPECT_TRUE(preview.left >= room.left && preview.right <= room.right && preview.top >= room.top &&
                preview.bottom <= room.bottom)
        << step;
  };
  paper_shown("opened");
  startup_test::SaveScreenshot(Pm(), QStringLiteral("standard_opened"), QStringLiteral("batch"));
  // The steps run in this order on one window and their settings add up: landscape still holds
  // when the other paper is chosen, and both hold for the last page. The previous-page step is
  // taken on the first page, where there is nothing before it.
  const struct {
    const char* step;
    std::function<void()> act;
  } steps[] = {
      {"next page", [&] { Click(Pm(), QStringLiteral("Format_Nextview")); }},
      {"first page", [&] { Click(Pm(), QStringLiteral("Format_First")); }},
      {"previous page", [&] { Click(Pm(), QStringLiteral("Format_Preview")); }},
      {"typed page", [&] { Edit(u"Format_Picid", QStringLiteral("1")); }},
      {"landscape", [&] { Select(u"Combo_PageStyle", 1); }},
      {"other paper", [&] { Select(u"Combo_Papertype", 2); }},
      {"fitted", [&] { Select(u"Combo_Mate", 2); }},
      {"last page", [&] { Click(Pm(), QStringLiteral("Format_Last")); }},
  };
  for (const auto& step : steps) {
    step.act();
    paper_shown(step.step);
  }
  startup_test::SaveScreenshot(Pm(), QStringLiteral("standard_paged"), QStringLiteral("batch"));
}

// The background colour's combo is a way to the colour chooser: dropping it down opens the chooser,
// and its one row does not drop down after the choice.
TEST_F(StandardWindow, TheColourComboOpensTheChooserAndNoList) {
  MakePages({{"a.jpg", PageKind::kColour}});
  Open(window, QStringLiteral("批量规格化"));
  auto* combo = dui::FindControlAs<dui::CComboUI>(Pm(), u"Combo_color");
  ASSERT_NE(combo, nullptr);
  // This differs from the fixture's default red, so the check cannot pass on a colour left over
  // from elsewhere.
  chosenColour = 0x00FF00;
  ASSERT_TRUE(combo->Activate());
  EXPECT_EQ(window.Background(), 0x00FF00u);
  EXPECT_FALSE(combo->IsDroppedDown());
}

TEST_F(StandardWindow, SizesOutsideOneTo500MillimetresAreRefused) {
  MakePages({{"a.jpg", PageKind::kColour}});
  Open(window, QStringLiteral("批量规格化"));
  // Entry 8 is the typed size. It brings in the size fields and hides the orientation choice.
  Select(u"Combo_Papertype", 8);
  EXPECT_TRUE(Visible(Pm(), QStringLiteral("ver_custome")));
  EXPECT_FALSE(Visible(Pm(), QStringLiteral("horPageStyle")));
  Edit(u"Edit_width", QStringLiteral("150"));
  EXPECT_EQ(window.PageMillimetres().cx, 150);
  // The two values lie just outside the allowed range at either end. A refused height must restore
  // 297 in both the window and the field, and must not disturb the 150 already accepted for the
  // width.
  for (const char* typed : {"0", "501"}) {
    Edit(u"Edit_height", QString::fromLatin1(typed));
    EXPECT_EQ(window.PageMillimetres().cy, 297) << typed;
    EXPECT_EQ(Text(Pm(), QStringLiteral("Edit_height")), QStringLiteral("297")) << typed;
    EXPECT_EQ(Text(Pm(), QStringLiteral("Edit_width")), QStringLiteral("150")) << typed;
  }
  EXPECT_EQ(Text(Pm(), QStringLiteral("PaperSize")), QStringLiteral("150mm×297mm"));
  // Leaving the typed size brings the table back into force: paper 0 is 297 x 420, and style 1
  // turns it to 420 x 297 with nothing left of the typed 150.
  Select(u"Combo_Papertype", 0);
  Select(u"Combo_PageStyle", 1);
  EXPECT_EQ(window.PageMillimetres().cx, 420);
  EXPECT_EQ(window.PageMillimetres().cy, 297);
}

TEST_F(StandardWindow, WithoutTheResolutionChoiceEachPageKeepsItsOwn) {
  const auto files = MakePages({{"a.jpg", PageKind::kColour}, {"b.jpg", PageKind::kColour}}, 0, 1000, 800);
  // Gives the second page its own resolution, so that one shared value for the whole run could not
  // satisfy both checks at the end.
  SetMyExifInfo(files[1], 150);
  Open(window, QStringLiteral("批量规格化"));
  // The window goes by the visibility of this combo: once hidden, its selection no longer sets the
  // resolution.
  Pm().FindControl(QStringLiteral("Combo_DPI"))->SetVisible(false);
  // A fit mode is needed here only because the start button stays disabled without one.
  Select(u"Combo_Mate", 2);
  RunToEnd();
  EXPECT_EQ(window.closed, 1);
  EXPECT_EQ(Shell("identify -units PixelsPerInch -format '%w %h %x' " + Quoted(files[0])), "2480 3507 300");
  // The same A4 sheet at 150 dpi is 210 / 25.4 * 150 = 1240.2 by 297 / 25.4 * 150 = 1753.9, both
  // cut down.
  EXPECT_EQ(Shell("identify -units PixelsPerInch -format '%w %h %x' " + Quoted(files[1])), "1240 1753 150");
}

TEST_F(StandardWindow, FailedPagesAreNamedAndACloseWaitsForTheShares) {
  auto made = ManyPages(30);
  // The broken page sits near the front of the list, so it is reached before the run is stopped
  // and its failure can be reported.
  made[1] = {"cut.jpg", PageKind::kTruncated};
  const auto files = MakePages(made, 0, 1200, 900);
  Open(window, QStringLiteral("批量规格化"));
  Select(u"Combo_Mate", 3);
  StopPlan plan(6, QStringLiteral("standard_running"));
  plan.start = QStringLiteral("StandardOKButton");
  plan.progress = QStringLiteral("Label_progress2");
  // The prefix is read from the label rather than written out, so the progress check follows
  // whatever text the skin gives it.
  plan.prefix = Text(Pm(), QStringLiteral("Label_progress1"));
  // Taken from the window's own constant, so the plan stays right when the number of shares
  // changes.
  plan.shares = CStandardWindow::kShareCount;
  // Index of the truncated page in the list, not a count of failures.
  plan.failing = {1};
  StopMidway(window, files, plan);
  // The failure is collected and shown in a single message, with the file name and its reason on a
  // line below the heading.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], QStringLiteral("以下文件处理失败：\ncut.jpg: 图片文件不完整。"));
}

}  // namespace
}  // namespace batch_test
