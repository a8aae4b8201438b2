// The view's results without a spread: composing halves, partner names, refusing too few control
// points, the shortcuts of an unmodified outline, and the single fall-back of a failed unfold.
#include <win/text.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <vector>

#include "app_paths.h"
#include "edge_view_fixture.h"
#include "imageviews/edge_view_jobs.h"
#include "imageviews/image_control_ex3.h"
#include "imageviews/page_edges.h"
#include "logger.h"
#include "page_list.h"
#include "paired_page.h"

namespace {

using edge_view_test::EdgeViewTest;

std::string path8(const std::u16string& path) { return win::utf16_to_utf8(path); }

// A folder that does not exist counts as 0, so a test can claim that nothing was written whether
// or not the folder was created. The error code keeps the check from throwing.
std::size_t files_in(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return 0;
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

// Joins the contents of each file in the folder, so the caller need not know what the log file is
// called. The folder must exist, or the iterator throws.
std::string read_all(const std::filesystem::path& folder) {
  std::string text;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path());
    text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return text;
}

// Points the global manual folder into the test's own folder and puts the old value back
// afterwards. The page list is global as well, so it is emptied on both sides of a test to keep
// index 0 for the page added here.
class ResultsTest : public EdgeViewTest {
 protected:
  void SetUp() override {
    EdgeViewTest::SetUp();
    saved_manual = g_appPaths.manualFolder;
    g_appPaths.manualFolder = win::utf8_to_utf16((folder / "manual").string());
    g_vecImageUnits.clear();
  }
  void TearDown() override {
    g_vecImageUnits.clear();
    g_appPaths.manualFolder = saved_manual;
  }

  // One page whose source, base and displayed files are plain pictures.
  void add_page(std::uint8_t split) {
    ImageUnitCells page;
    // Source and base are 800 wide and the displayed file is 400 wide, so a preview's width tells
    // which file it came from.
    page.sourcePath = write_page("IMG_0001.jpg", 800, 400);
    page.basePath = write_page("base_IMG_0001.jpg", 800, 400);
    page.filePath = write_page("IMG_0001L.jpg", 400, 400);
    page.splitOrder = split;
    g_vecImageUnits.append(page);
    view->SetCurrentPage(0);
  }

  std::u16string saved_manual;
};

TEST_F(ResultsTest, TwoHalvesAreComposedTwentyWhitePixelsApart) {
  const auto left = folder / "left.png";
  const auto right = folder / "right.png";
  // cv::Mat takes rows first: the left half is 100 wide and 80 high, the right one 120 wide and 90
  // high. The result is 100 + 20 + 120 = 240 wide and as high as the taller half.
  ASSERT_TRUE(cv::imwrite(left.string(), cv::Mat(80, 100, CV_8UC3, cv::Scalar(0, 0, 0))));
  ASSERT_TRUE(cv::imwrite(right.string(), cv::Mat(90, 120, CV_8UC3, cv::Scalar(10, 20, 30))));
  const std::u16string l = win::utf8_to_utf16(left.string());
  const std::u16string r = win::utf8_to_utf16(right.string());
  cv::Mat out;
  ImageControlEx3::ComposeSideBySide(l.c_str(), r.c_str(), out);
  ASSERT_EQ(out.cols, 240);
  ASSERT_EQ(out.rows, 90);
  const cv::Vec3b white(255, 255, 255);
  for (int y = 0; y < 90; ++y) {
    for (int x = 100; x < 120; ++x) ASSERT_EQ(out.at<cv::Vec3b>(y, x), white) << x << "," << y;
  }
  // Both halves start at the top, so the shorter left one leaves rows 80 to 89 to be filled with
  // white.
  for (int y = 80; y < 90; ++y) ASSERT_EQ(out.at<cv::Vec3b>(y, 50), white) << y;
  EXPECT_EQ(out.at<cv::Vec3b>(10, 50), cv::Vec3b(0, 0, 0));
  // Column 130 is column 10 of the right half, which begins at 100 + 20 = 120.
  EXPECT_EQ(out.at<cv::Vec3b>(85, 130), cv::Vec3b(10, 20, 30));

  // With one side missing the other comes out alone, without the gap. An unreadable file counts as
  // missing, and with neither side the result stays empty.
  const struct {
    std::u16string left, right;
    int width;
  } alone[] = {{l, u"", 100}, {u"", r, 120}, {u"", u"/no/such.png", 0}, {u"", u"", 0}};
  for (const auto& c : alone) {
    cv::Mat single;
    ImageControlEx3::ComposeSideBySide(c.left.c_str(), c.right.c_str(), single);
    EXPECT_EQ(single.cols, c.width);
  }
}

TEST(PairedPage, TheTitlesLastLetterNamesThePartner) {
  // The letter is looked for before the extension and swapped between L and R. In /d.L/page the
  // dot belongs to the folder, so the title is "page" and has no partner.
  const std::vector<std::pair<std::u16string, std::optional<std::u16string>>> cases = {
      {u"/d/IMG_0001L.jpg", u"/d/IMG_0001R.jpg"},
      {u"/d/IMG_0001R.jpg", u"/d/IMG_0001L.jpg"},
      {u"/d/IMG_0001.jpg", std::nullopt},
      {u"/d.L/page", std::nullopt},
      {u"/d/L", u"/d/R"},
      {u"", std::nullopt},
  };
  for (const auto& [file, partner] : cases) EXPECT_EQ(PairedPageFile(file), partner) << path8(file);
}

TEST_F(ResultsTest, TooFewControlPointsWriteNothingAndKeepTheEdits) {
  add_page(0);
  enter(ImageControlEx3::kEditEdges, g_vecImageUnits.copy(0)->sourcePath);
  PageEdgeSet& edges = view->GetEdges();
  // Three points per curve are enough, so the single curve with two is what makes both operations
  // refuse.
  edges.LT.CPCnt = 3;
  edges.LB.CPCnt = 3;
  edges.RT.CPCnt = 3;
  edges.RB.CPCnt = 2;
  // Marking the outline as modified avoids the shortcut for unmodified ones and gives the refusal
  // an edit to preserve.
  view->SetModified(1);
  // Opened after the page was entered, so the log covers just the two refused calls. It is closed
  // before it is read so that their lines are in the file.
  ASSERT_TRUE(g_logger.Open((folder / "log/").string().c_str()));
  EXPECT_EQ(view->PreviewEdgeImage(), 0);
  EXPECT_EQ(view->SaveEdgeImage(), 0);
  g_logger.Close();
  EXPECT_EQ(files_in(folder / "manual"), 0u);
  EXPECT_TRUE(view->GetPreviewImage().empty());
  EXPECT_FALSE(view->FinishOperation()) << "the adjustment goes on";
  EXPECT_EQ(view->GetEditMode(), ImageControlEx3::kEditEdges);
  EXPECT_EQ(view->GetModified(), 1);
  const std::string log = read_all(folder / "log");
  for (const char* function : {"ImageControlEx3::PreviewEdgeImage", "ImageControlEx3::SaveEdgeImage"}) {
    EXPECT_NE(log.find(std::string("[") + function), std::string::npos) << function;
  }
  EXPECT_NE(log.find("LT.CPCnt = 3, LB.CPCnt = 3, RT.CPCnt = 3, RB.CPCnt = 2"), std::string::npos) << log;
}

TEST_F(ResultsTest, AnUnmodifiedSheetPreviewsItsPageAndRecutsNothing) {
  add_page(0);
  // This is a copy of the list entry, so it keeps the file names as they were before the
  // operations.
  const ImageUnitCells page = *g_vecImageUnits.copy(0);
  enter(ImageControlEx3::kEditCorners, page.sourcePath);
  view->SetPageFile(page.filePath);
  EXPECT_EQ(view->CutPageFiles(), 1);
  EXPECT_EQ(view->GetPreviewImage().cols, 400) << "the page's current file";
  // An equal write time after RecutPage shows that the page file was left alone even though the
  // call reports 1.
  const auto written = std::filesystem::last_write_time(path8(page.filePath));
  EXPECT_EQ(view->RecutPage(), 1);
  EXPECT_EQ(std::filesystem::last_write_time(path8(page.filePath)), written);
  EXPECT_EQ(files_in(folder / "manual"), 0u);
  EXPECT_TRUE(view->FinishOperation()) << "an unmodified re-cut ends the adjustment";
  EXPECT_EQ(view->GetEditMode(), ImageControlEx3::kEditNone);
  // Ending the adjustment also empties the view, which then reports a width of -1.
  EXPECT_EQ(view->GetImageWidth(), -1);
}

TEST_F(ResultsTest, AFailedUnfoldFallsBackToTheDetectedEdgesOnce) {
  add_page(0);
  enter(ImageControlEx3::kEditEdges, g_vecImageUnits.copy(0)->sourcePath);
  PageEdgeSet& edges = view->GetEdges();
  // Each curve gets three points and so passes the point check, which leaves the unfolding itself
  // as the step that fails. The curve must be laid again after its control points are set
  // directly.
  for (EdgeCurve* curve : {&edges.LT, &edges.LB, &edges.RT, &edges.RB}) {
    curve->CPCnt = 3;
    curve->CtrlPts[0] = {10, 10};
    curve->CtrlPts[1] = {20, 12};
    curve->CtrlPts[2] = {30, 10};
    RecomputeCurve(*curve);
  }
  view->SetModified(1);
  // The library reads the source from its file: without it both runs fail.
  std::filesystem::remove(path8(g_vecImageUnits.copy(0)->sourcePath));
  EXPECT_EQ(view->PreviewEdgeImage(), 0);
  EXPECT_TRUE(view->GetPreviewImage().empty());
  // The fall-back replaces the edited outline with the detected one and clears the modified mark.
  // The call still returns 0, and the adjustment stays open.
  EXPECT_EQ(std::memcmp(&view->GetEdges(), &view->GetDetectedEdges(), sizeof(PageEdgeSet)), 0);
  EXPECT_EQ(view->GetModified(), 0);
  EXPECT_FALSE(view->FinishOperation());
  EXPECT_EQ(view->GetEditMode(), ImageControlEx3::kEditEdges);
}

TEST_F(ResultsTest, OperationsWithoutAPageFail) {
  add_page(0);
  enter(ImageControlEx3::kEditCorners, g_vecImageUnits.copy(0)->sourcePath);
  view->SetModified(1);
  // The list holds one page at index 0, so index 5 names none. The outline is marked as modified,
  // so success cannot come from the unmodified shortcut.
  view->SetCurrentPage(5);
  EXPECT_EQ(view->RecutPage(), 0);
  EXPECT_EQ(view->SaveEdgeImage(), 0);
  EXPECT_EQ(view->CutPageFiles(), 0);
  EXPECT_FALSE(view->FinishOperation());
}

}  // namespace

namespace {

TEST(EdgeViewJobs, DialogModesAndTheReCutModeOfAColourMode) {
  using Dialog = IAuxProcessOwner::Dialog;
  EXPECT_EQ(EdgeViewJobOfMode(Dialog::preview, 1), EdgeViewJob::preview);
  EXPECT_EQ(EdgeViewJobOfMode(Dialog::preview, 2), EdgeViewJob::cut);
  EXPECT_EQ(EdgeViewJobOfMode(Dialog::save, 1), EdgeViewJob::save);
  EXPECT_EQ(EdgeViewJobOfMode(Dialog::save, 2), EdgeViewJob::recut);
  EXPECT_EQ(EdgeViewJobOfMode(Dialog::save, 3), std::nullopt);
  EXPECT_EQ(EdgeViewJobOfMode(Dialog::preview, 0), std::nullopt);
  // Colour modes 2, 3 and 5 have a re-cut mode of their own. The others give back the second
  // argument, here 9.
  const std::vector<std::pair<int, int>> colours = {{2, 0}, {3, 2}, {5, 3}, {1, 9}, {4, 9}, {7, 9}};
  for (const auto& [colour, recut] : colours) EXPECT_EQ(RecutModeForColour(colour, 9), recut) << colour;
}

TEST_F(ResultsTest, AReCutJobSetsThePagesReCutModeFirst) {
  add_page(0);
  g_vecImageUnits.edit(0, [](ImageUnitCells& page) {
    // Colour mode 3 leads to re-cut mode 2. The starting value 7 differs from it, so finding 2
    // afterwards proves that the job wrote it.
    page.colorMode = 3;
    page.recutMode = 7;
  });
  enter(ImageControlEx3::kEditCorners, g_vecImageUnits.copy(0)->sourcePath);
  EXPECT_EQ(RunEdgeViewJob(*view, EdgeViewJob::recut), 1);
  EXPECT_EQ(g_vecImageUnits.copy(0)->recutMode, 2);
}

}  // namespace
