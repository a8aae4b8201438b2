// The scan window's result handling: counters, strip tiles, failed captures, re-scan, front and
// back pairs and recordings, against a strip that writes down what it is asked.
#include "scanning/scan_results.h"

#include <gtest/gtest.h>
#include <win/text.h>

#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string utf8(const std::u16string& text) { return win::utf16_to_utf8(text); }
std::u16string utf16(const std::string& text) { return win::utf8_to_utf16(text); }

// Keeps the strip as a plain list, so a test can read what each tile shows after every answer.
// Titles, scrolling and layout are ignored.
class RecordingStrip : public ScanStripView {
 public:
  int ItemCount() const override { return static_cast<int>(tiles.size()); }
  // A new tile starts as loading and without user data. It shows the picture only if that file is
  // on disk, otherwise the fallback.
  void AddItem(const std::u16string& fallback, const std::u16string& picture) override {
    tiles.push_back({fs::exists(utf8(picture)) ? picture : fallback, {}, true});
  }
  // An index equal to the count appends a tile first, one further out is ignored. User data
  // changes only when the flag asks for it.
  void UpdateItem(int index, const std::u16string& picture, bool, bool set_user_data) override {
    if (index == ItemCount()) tiles.push_back({});
    if (index < 0 || index >= ItemCount()) return;
    tiles[index].picture = picture;
    if (set_user_data) tiles[index].user_data = picture;
  }
  void SetItemTitle(int, const std::u16string&) override {}
  void SetItemUserData(int index, const std::u16string& path) override {
    if (index >= 0 && index < ItemCount()) tiles[index].user_data = path;
  }
  // Later tiles move down by one, so positions held from before a removal no longer fit.
  void RemoveItem(int index) override {
    if (index >= 0 && index < ItemCount()) tiles.erase(tiles.begin() + index);
  }
  void ShowItemLoading(int index, bool show) override {
    if (index >= 0 && index < ItemCount()) tiles[index].loading = show;
  }
  void ScrollToEnd() override {}
  void Relayout() override {}

  struct Tile {
    std::u16string picture;
    std::u16string user_data;
    bool loading = false;
  };
  std::vector<Tile> tiles;
};

class ScanResultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("scan_results_" + std::to_string(::getpid()));
    for (const char* sub : {"store", "base", "sources"}) fs::create_directories(folder_ / sub);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The object keeps working on the fixture's strip, so tiles remain between answers. The given
  // status is returned for every file asked about: 0 lets a front and back pair join, 2 makes the
  // front count as not valid.
  ScanResults make(bool rescan, int file_status = 0) {
    return ScanResults(&strip_, utf16((folder_ / "base").string()), rescan,
                       [file_status](const std::u16string&, const char*) { return file_status; });
  }

  // Builds only the paths, with the same name in three folders; no file exists until write_files.
  // Style 4 marks a front and back capture, where front is 1 for the front and 0 for the back.
  ImageUnitCells capture(const std::string& name, int style = 2, int front = 1) {
    ImageUnitCells page;
    page.filePath = utf16((folder_ / "store" / name).string());
    page.basePath = utf16((folder_ / "base" / name).string());
    page.sourcePath = utf16((folder_ / "sources" / name).string());
    page.scanStyle = style;
    page.synthesis = front;
    page.dpi = 100;
    return page;
  }

  // An ASSERT leaves only this helper, not the test that called it, so a failed write is reported
  // and the test runs on.
  void write_files(const ImageUnitCells& page, cv::Scalar colour) {
    const cv::Mat image(200, 300, CV_8UC3, colour);
    for (const std::u16string* path : {&page.filePath, &page.basePath, &page.sourcePath}) {
      ASSERT_TRUE(cv::imwrite(utf8(*path), image));
    }
  }

  fs::path folder_;
  RecordingStrip strip_;
};

TEST_F(ScanResultsTest, SourceThenResultFillsOneTileAndBalancesTheCounters) {
  ScanResults results = make(false);
  results.Pages().push_back(capture("IMG_1S.jpg"));
  // An unknown path must not be counted either: the source count at the end of the test is 1.
  EXPECT_FALSE(results.OnSourceSaved(u"/elsewhere/unknown.jpg").matched);

  // A copy, so the paths expected below do not change with the stored page.
  const ImageUnitCells page = results.Pages()[0];
  ASSERT_TRUE(results.OnSourceSaved(page.sourcePath).matched);
  // One source is in and its result is still owed.
  EXPECT_FALSE(results.IsIdle(false));
  ASSERT_EQ(strip_.tiles.size(), 1u);
  EXPECT_EQ(strip_.tiles[0].picture, page.sourcePath);
  EXPECT_TRUE(strip_.tiles[0].loading);

  ASSERT_TRUE(results.OnResult(page.filePath, kScanResultPage).matched);
  EXPECT_TRUE(results.IsIdle(false));
  // The counters are balanced here, yet with the argument true the answer is still not idle.
  EXPECT_FALSE(results.IsIdle(true));
  EXPECT_EQ(strip_.tiles[0].picture, page.filePath);
  EXPECT_EQ(strip_.tiles[0].user_data, page.filePath);
  EXPECT_FALSE(strip_.tiles[0].loading);
  EXPECT_EQ(results.Pages()[0].basePath, page.basePath);
  EXPECT_EQ(results.Counters().PageSourceCount, 1);
  EXPECT_EQ(results.Counters().PageResultCount, 1);
}

// A capture the engine failed on, or whose page it could not write, is counted apart, never as
// processed, and leaves the pages and the strip; every source then has its answer.
TEST_F(ScanResultsTest, AFailedCaptureCountsAndLeavesThePagesAndTheStrip) {
  ScanResults results = make(false);
  results.Pages().push_back(capture("IMG_1S.jpg"));
  results.Pages().push_back(capture("IMG_2S.jpg"));
  results.Pages().push_back(capture("IMG_3S.jpg"));
  // Loops over a copy of the pages, so the loop does not depend on what OnSourceSaved does to the
  // list.
  for (const ImageUnitCells& page : std::vector(results.Pages())) results.OnSourceSaved(page.sourcePath);
  // Copied before the first failure: OnResult removes pages, which would shift the third one and
  // leave references pointing at the wrong page or at none.
  const ImageUnitCells failed = results.Pages()[0];
  const ImageUnitCells unwritten = results.Pages()[2];
  const ResultOutcome not_cut = results.OnResult(failed.filePath, kScanResultFailed);
  EXPECT_TRUE(not_cut.failed);
  EXPECT_FALSE(not_cut.not_written);
  const ResultOutcome not_written = results.OnResult(unwritten.filePath, kScanResultNotWritten);
  EXPECT_TRUE(not_written.failed);
  EXPECT_TRUE(not_written.not_written);
  // With the first and third page gone, index 0 is now the second capture.
  EXPECT_TRUE(results.OnResult(results.Pages()[0].filePath, kScanResultPage).matched);
  // Failures settle the balance too: 3 sources against 1 result and 2 failed.
  EXPECT_TRUE(results.IsIdle(false));
  EXPECT_EQ(results.Counters().PageSourceCount, 3);
  EXPECT_EQ(results.Counters().PageResultCount, 1);
  EXPECT_EQ(results.Counters().PageFailedCount, 2);
  EXPECT_EQ(results.FindPageIndex(unwritten.filePath), -1);
  ASSERT_EQ(results.Pages().size(), 1u);
  EXPECT_EQ(results.FindPageIndex(failed.filePath), -1);
  ASSERT_EQ(strip_.tiles.size(), 1u);
  EXPECT_EQ(strip_.tiles[0].picture, results.Pages()[0].filePath);
  // A late answer for the dropped page changes nothing.
  EXPECT_FALSE(results.OnSourceSaved(failed.sourcePath).matched);
  EXPECT_FALSE(results.OnResult(failed.filePath, kScanResultPage).matched);
  EXPECT_TRUE(results.IsIdle(false));
}

TEST_F(ScanResultsTest, ReScanKeepsOneTileWhoseLoadingMarkFollowsTheAnswers) {
  ScanResults results = make(true);
  // The same name twice stands for scanning the same page again. The page list is cleared each
  // time but the strip is not, so the second round has to reuse the tile.
  for (const char* name : {"page.jpg", "page.jpg"}) {
    results.Pages().clear();
    results.Pages().push_back(capture(name));
    const ImageUnitCells page = results.Pages()[0];
    results.OnSourceSaved(page.sourcePath);
    ASSERT_EQ(strip_.tiles.size(), 1u);
    EXPECT_TRUE(strip_.tiles[0].loading);
    results.OnResult(page.filePath, kScanResultPage);
    EXPECT_FALSE(strip_.tiles[0].loading);
  }
  // The counters add up over the rounds although only one page and one tile exist.
  EXPECT_EQ(results.Counters().PageSourceCount, 2);
  EXPECT_TRUE(results.IsIdle(false));
}

TEST_F(ScanResultsTest, FrontAndBackBecomeOnePageAndTheBackFilesGo) {
  ScanResults results = make(false);
  const ImageUnitCells front = capture("IMG_1S.jpg", 4, 1);
  const ImageUnitCells back = capture("IMG_2S.jpg", 4, 0);
  write_files(front, cv::Scalar(0, 0, 255));
  write_files(back, cv::Scalar(255, 0, 0));
  // Both sides are in the list before any answer arrives, so the back can find its front.
  results.Pages() = {front, back};

  // Each saved source asks for the other side: after a front the back, after a back the front of
  // the next sheet.
  EXPECT_EQ(results.OnSourceSaved(front.sourcePath).prompt, SidePrompt::kPlaceBack);
  results.OnResult(front.filePath, kScanResultPage);
  EXPECT_EQ(results.OnSourceSaved(back.sourcePath).prompt, SidePrompt::kPlaceFront);
  // The join happens at the back's result; by then the front's result is already in.
  EXPECT_TRUE(results.OnResult(back.filePath, kScanResultPage).back_joined);

  ASSERT_EQ(results.Pages().size(), 1u);
  ASSERT_EQ(strip_.tiles.size(), 1u);
  EXPECT_EQ(strip_.tiles[0].picture, front.filePath);
  // The pair leaves one page, but both sources have had their answer, so nothing is owed.
  EXPECT_TRUE(results.IsIdle(false));
  for (const std::u16string* path : {&back.filePath, &back.basePath, &back.sourcePath}) {
    EXPECT_FALSE(fs::exists(utf8(*path))) << utf8(*path);
  }
  // The base copy is composed as well as the page. A4 at the capture's 100 dpi is 826 x 1169.
  for (const std::u16string* path : {&front.filePath, &front.basePath}) {
    const cv::Mat page = cv::imread(utf8(*path));
    ASSERT_EQ(page.size(), cv::Size(826, 1169)) << utf8(*path);
    // OpenCV stores blue, green, red, so index 2 is red and index 0 is blue.
    EXPECT_GT(page.at<cv::Vec3b>(292, 413)[2], 200);  // front, red, in the top half
    EXPECT_GT(page.at<cv::Vec3b>(876, 413)[0], 200);  // back, blue, in the bottom half
  }
}

TEST_F(ScanResultsTest, ABackWhoseFrontIsNotValidStaysAPageOfItsOwn) {
  // Status 2 is the only setting that differs from the joining test's object; the front's files
  // are also not written here.
  ScanResults results = make(false, 2);
  const ImageUnitCells front = capture("IMG_1S.jpg", 4, 1);
  const ImageUnitCells back = capture("IMG_2S.jpg", 4, 0);
  write_files(back, cv::Scalar(255, 0, 0));
  results.Pages() = {front, back};
  results.OnSourceSaved(front.sourcePath);
  results.OnSourceSaved(back.sourcePath);
  results.OnResult(front.filePath, kScanResultPage);
  EXPECT_FALSE(results.OnResult(back.filePath, kScanResultPage).back_joined);
  // Without a join both pages stay, the back keeps its file, and the counters still balance.
  EXPECT_EQ(results.Pages().size(), 2u);
  EXPECT_TRUE(fs::exists(utf8(back.filePath)));
  EXPECT_TRUE(results.IsIdle(false));
}

TEST_F(ScanResultsTest, ARecordingIsAPageWithTheVideoIconThatBalancesAtItsStop) {
  ScanResults results = make(false);
  ImageUnitCells video;
  video.isVideo = 1;
  video.filePath = utf16((folder_ / "store" / "VIDEO_1.mp4").string());
  video.previewPath = u"/program/skin/Video_Small_Icon.png";
  // A recording counts as open work from the moment it is added, before any answer has come.
  results.AddRecording(video);
  EXPECT_FALSE(results.IsIdle(false));

  // A recording has no source path, so its answer is matched by the video file itself.
  EXPECT_TRUE(results.OnSourceSaved(video.filePath).is_video);
  EXPECT_EQ(results.LastRecording(), video.filePath);
  EXPECT_EQ(results.Counters().PageSourceCount, 1);
  ASSERT_EQ(strip_.tiles.size(), 1u);
  EXPECT_EQ(strip_.tiles[0].picture, video.previewPath);

  // Taking the path also clears it, so a second stop would find no recording to finish.
  EXPECT_EQ(results.FindVideoPage(results.TakeLastRecording()), 0);
  EXPECT_TRUE(results.LastRecording().empty());
  results.OnResult(video.filePath, kScanResultPage);
  EXPECT_TRUE(results.IsIdle(false));
  // The tile goes on showing the icon, since the result is a video and not a picture; the video's
  // path goes into the user data.
  EXPECT_EQ(strip_.tiles[0].picture, video.previewPath);
  EXPECT_EQ(strip_.tiles[0].user_data, video.filePath);
  // The base path was not set by the test: it is made from the base folder and the video's file
  // name.
  EXPECT_EQ(results.Pages()[0].basePath, utf16((folder_ / "base" / "VIDEO_1.mp4").string()));
}

}  // namespace
