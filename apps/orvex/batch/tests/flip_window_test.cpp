// The rotate and flip window: every mode against OpenCV's transform, grey kept, quality and
// resolution kept, failures named, and a close during a run.
#include "batch/flip_window.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <win/messages.h>

#include "batch_window_test_base.h"
#include "foundation/image_files.h"
#include "foundation/page_list.h"

namespace batch_test {
namespace {

using startup_test::WaitUntil;

// The largest difference a JPEG round trip leaves on these pages, on average.
constexpr double kJpegTolerance = 4.0;

// The reference picture for a mode, built with OpenCV alone. Modes 1 and 2 are quarter turns and
// swap width and height; 3 to 5 keep the size. In cv::flip a 0 turns the picture upside down and a
// 1 mirrors it left to right. Any number besides 1 to 4 ends up as the mirror, so callers must
// keep to 1 to 5.
cv::Mat Expected(const cv::Mat& source, int mode) {
  cv::Mat turned;
  switch (mode) {
    case 1: cv::rotate(source, turned, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    case 2: cv::rotate(source, turned, cv::ROTATE_90_CLOCKWISE); break;
    case 3: cv::rotate(source, turned, cv::ROTATE_180); break;
    case 4: cv::flip(source, turned, 0); break;
    default: cv::flip(source, turned, 1); break;
  }
  return turned;
}

class FlipWindow : public BatchWindowTest {
 protected:
  dui::CPaintManagerUI& Pm() { return window.GetPaintManager(); }
  // Returns once closed has left -1; whether the run ended with 1, done, or 2, not done, is for
  // the caller to check.
  void RunToEnd() {
    Click(Pm(), QStringLiteral("ScanCheckButton"));
    ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 60000));
  }
  ObservedWindow<CFlipWindow> window{QStringLiteral("FlipDialog.xml"), &list, MakeHooks()};
};

TEST(RotateOrFlip, EveryModeMatchesOpenCv) {
  // Three rows by four columns, so a missing quarter turn already shows in the size. The values
  // run from 0 to 11 * 20 = 220, all different and within a byte, so one misplaced pixel is
  // noticed.
  cv::Mat image(3, 4, CV_8UC1);
  for (int i = 0; i < 12; ++i) image.data[i] = static_cast<unsigned char>(i * 20);
  for (int mode = 1; mode <= 5; ++mode) {
    const cv::Mat result = RotateOrFlip(image, mode);
    const cv::Mat expected = Expected(image, mode);
    ASSERT_EQ(result.size(), expected.size()) << mode;
    EXPECT_EQ(cv::norm(result, expected, cv::NORM_INF), 0) << mode;
  }
  // An unknown mode gives an empty picture, not a copy of the source.
  EXPECT_TRUE(RotateOrFlip(image, 6).empty());
}

TEST_F(FlipWindow, EachModeTurnsThePagesInPlace) {
  for (int mode = 1; mode <= 5; ++mode) {
    // The pages are made anew for each mode because the run before has overwritten them, and the
    // pictures to compare with are read before the run for the same reason. The window is new too,
    // since a run closes it.
    const auto files = MakePages({{"colour.jpg", PageKind::kColour}, {"grey.jpg", PageKind::kGrey}});
    const cv::Mat colour = cv::imread(files[0].string(), cv::IMREAD_COLOR);
    const cv::Mat grey = cv::imread(files[1].string(), cv::IMREAD_UNCHANGED);
    ObservedWindow<CFlipWindow> flip(QStringLiteral("FlipDialog.xml"), &list, MakeHooks());
    Open(flip, QStringLiteral("批量转换模式"));
    // Indexed by the mode, so slot 0 is a filler. Some names have the underscore and some do not,
    // which tries options from both halves of the pairs.
    static const char* const kPairs[] = {"", "RotateL90", "RotateR90_", "Rotate180", "RotateVer_", "RotateHor"};
    Click(flip.GetPaintManager(), QString::fromLatin1(kPairs[mode]));
    EXPECT_EQ(flip.GetMode(), mode);
    Click(flip.GetPaintManager(), QStringLiteral("ScanCheckButton"));
    ASSERT_TRUE(WaitUntil([&] { return flip.closed != -1; }, 60000));
    EXPECT_EQ(flip.closed, 1);
    const cv::Mat turned = cv::imread(files[0].string(), cv::IMREAD_COLOR);
    ASSERT_EQ(turned.size(), Expected(colour, mode).size()) << mode;
    // The L1 norm sums the differences over all pixels and the three channels; dividing by both
    // gives the mean difference of one value. The grey page below has one channel and needs no 3.
    EXPECT_LT(cv::norm(turned, Expected(colour, mode), cv::NORM_L1) / turned.total() / 3, kJpegTolerance) << mode;
    // Read unchanged, because a colour read would give three channels even for a grey file and
    // hide a lost grey format.
    const cv::Mat turned_grey = cv::imread(files[1].string(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(turned_grey.channels(), 1) << mode;
    EXPECT_LT(cv::norm(turned_grey, Expected(grey, mode), cv::NORM_L1) / turned_grey.total(), kJpegTolerance) << mode;
    const auto record = g_vecImageUnits.copy(0);
    EXPECT_EQ(record->width, turned.cols);
    EXPECT_EQ(record->height, turned.rows);
  }
}

TEST_F(FlipWindow, OptionPairsActAlikeAndTheDefaultIsLeft90) {
  MakePages({{"a.jpg", PageKind::kColour}});
  Open(window, QStringLiteral("批量转换模式"));
  // A missing option counts as not selected, so it fails an expectation instead of crashing the
  // test.
  auto selected = [&](const char* name) {
    auto* option = dui::FindControlAs<dui::COptionUI>(Pm(), QString::fromLatin1(name));
    return option != nullptr && option->IsSelected();
  };
  EXPECT_EQ(window.GetMode(), 1);
  EXPECT_TRUE(selected("RotateL90"));
  EXPECT_TRUE(selected("RotateL90_"));
  // Clicks the second option of the pair; the first must follow, and both options of the old pair
  // must let go.
  Click(Pm(), QStringLiteral("RotateHor_"));
  EXPECT_EQ(window.GetMode(), 5);
  EXPECT_TRUE(selected("RotateHor"));
  EXPECT_FALSE(selected("RotateL90"));
  EXPECT_FALSE(selected("RotateL90_"));
  startup_test::SaveScreenshot(Pm(), QStringLiteral("flip_idle"), QStringLiteral("batch"));
}

TEST_F(FlipWindow, QualityGreyAndResolutionAreKept) {
  struct Case {
    int recordQuality;
    std::string expectedQuality;
  };
  // A record quality of 0 leads to files saved at 95, while 70 is used as it stands.
  for (const Case& c : {Case{0, "95"}, Case{70, "70"}}) {
    const auto files = MakePages(
        {{"grey.jpg", PageKind::kGrey}, {"colour.jpg", PageKind::kColour}, {"exif.jpg", PageKind::kExifFirst}},
        c.recordQuality);
    ObservedWindow<CFlipWindow> flip(QStringLiteral("FlipDialog.xml"), &list, MakeHooks());
    Open(flip, QStringLiteral("批量转换模式"));
    Click(flip.GetPaintManager(), QStringLiteral("ScanCheckButton"));
    ASSERT_TRUE(WaitUntil([&] { return flip.closed != -1; }, 60000));
    // The files are examined with ImageMagick's identify, so the result does not rest on the
    // program's own reading code.
    EXPECT_EQ(Shell("identify -format '%[channels]' " + Quoted(files[0])), "gray");
    EXPECT_EQ(Shell("identify -format '%[channels]' " + Quoted(files[1])), "srgb");
    for (const auto& file : files) {
      EXPECT_EQ(Shell("identify -format '%Q' " + Quoted(file)), c.expectedQuality) << file;
      EXPECT_TRUE(DecodesCleanly(file)) << file;
    }
    EXPECT_EQ(Shell("identify -units PixelsPerInch -format '%x' " + Quoted(files[0])), "300");
    EXPECT_EQ(Shell("identify -units PixelsPerInch -format '%x' " + Quoted(files[2])), "96") << "no resolution: 96";
  }
}

TEST_F(FlipWindow, PagesThatCannotBeReadAreNamedAndLeftAlone) {
  const auto files =
      MakePages({{"a.jpg", PageKind::kColour}, {"cut.jpg", PageKind::kTruncated}, {"b.jpg", PageKind::kColour}});
  const std::string cut = Md5(files[1]);
  Open(window, QStringLiteral("批量转换模式"));
  RunToEnd();
  EXPECT_EQ(window.closed, 2) << "not done: a page failed";
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], QStringLiteral("以下文件处理失败：\ncut.jpg: 图片文件不完整。"));
  EXPECT_EQ(Md5(files[1]), cut);
  // The run goes on past the broken page: a.jpg and b.jpg are done, which makes 2 of 3.
  EXPECT_EQ(Text(Pm(), QStringLiteral("MProgress")), QStringLiteral("2 / 3")) << "a failed page is not counted";
}

TEST_F(FlipWindow, NothingTickedShowsTheRedStatus) {
  MakePages({{"a.jpg", PageKind::kColour}});
  // Emptied after the pages are made and before the window opens, so there are pages in the list
  // but none to work on.
  list.ticked.clear();
  Open(window, QStringLiteral("批量转换模式"));
  Click(Pm(), QStringLiteral("ScanCheckButton"));
  EXPECT_EQ(Text(Pm(), QStringLiteral("Status")), QStringLiteral("请先在右侧列表中选取目标文件！"));
  EXPECT_EQ(window.closed, -1);
}

TEST_F(FlipWindow, ACloseMidwayLeavesEveryPageWholeAndTheRestUntouched) {
  const auto files = MakePages(ManyPages(200), 0, 800, 600);
  Open(window, QStringLiteral("批量转换模式"));
  StopMidway(window, files, StopPlan(3, QStringLiteral("flip_running")));
}

}  // namespace
}  // namespace batch_test
