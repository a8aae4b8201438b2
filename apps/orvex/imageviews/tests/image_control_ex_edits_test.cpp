// The main view's page edits through the view: crop, the floating selection's grab, drop,
// fusion, deletion and cancel, the clipboard, turns, adjustment, saving and the backup.
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <opencv2/core.hpp>
#include <optional>
#include <string>

#include "image_control_ex_fixture.h"
#include "image_files.h"
#include "test_support/file_size_limit.h"

namespace {

using view_test::two_colour_page;

// Drives a loaded 400 x 300 page through edits with simulated pointer events and direct calls,
// then reads single pixels, the temp folder, the clipboard or the saved file to see what happened.
// A grab cuts the framed pixels out of the page into a selection image that floats with the band,
// and a press outside the band, a fusion, a deletion or a cancel ends it. The blue and red halves
// of the page tell where a pixel came from. Tests paint after loading a page before they drag or
// place the band over it.
const cv::Vec3b kBlue(255, 0, 0);
// OpenCV keeps channels as blue, green, red, so this triple is red, while the clipboard checks use
// qRgb with red first.
const cv::Vec3b kRed(0, 0, 255);
const cv::Vec3b kWhite(255, 255, 255);

// The page fills the panel: view pixels are image pixels times two.
class EditTest : public view_test::ViewTest {
 protected:
  // The base fixture loads the page but gives the view no position. Taking the whole 800 x 600
  // panel sets two view pixels to one page pixel, so view (300, 100) is page (150, 50).
  void SetUp() override {
    ViewTest::SetUp();
    view->SetPos(panel.area);
    paint();
  }

  // Takes x first, while at<> wants the row first. The picture must be loaded and have three 8-bit
  // channels; a grey one would be misread.
  cv::Vec3b at(int x, int y) const { return view->GetWorkingImage()->at<cv::Vec3b>(y, x); }

  // Frames view (300, 100)-(500, 200), image (150, 50, 100, 50): half blue, half red.
  void grab() {
    // The mode decides what the drag does: here it also lifts the framed pixels, while kModeCut
    // only sets the frame.
    view->SetMode(ImageControlEx::kModeFrameSelect);
    drag(POINT{300, 100}, POINT{500, 200});
    // A failed ASSERT leaves this helper only; the calling test runs on.
    ASSERT_EQ(g_lastGrabResult, 1);
  }

  // Reads raw bytes for exact comparison; a file that cannot be opened gives an empty string.
  std::string read(const std::filesystem::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

// Asks ImageMagick for the colour space and horizontal density, giving for example "Gray 300". The
// quotes keep the shell from touching the format's brackets. Without a pipe the result is empty
// and the caller's comparison fails.
std::string identify(const std::filesystem::path& path) {
  const std::string command = "identify -format '%[colorspace] %x' '" + path.string() + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::array<char, 128> buffer{};
  std::string out;
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
  ::pclose(pipe);
  return out;
}

TEST_F(EditTest, CropKeepsTheFrameAloneOrOnAWhitePageOfTheOldSize) {
  struct Case {
    RECT frame;
    int whiteCanvas;
    cv::Size expected;
  };
  // The frame is 200 x 100 in the view, so 100 x 50 on the page. With the white canvas the page
  // keeps its 400 x 300, and a frame one view pixel wide covers half a page pixel and changes
  // nothing.
  const Case cases[] = {
      {{300, 100, 500, 200}, 0, {100, 50}},
      {{300, 100, 500, 200}, 1, {400, 300}},
      {{300, 100, 301, 200}, 0, {400, 300}},  // thinner than one page pixel: nothing
  };
  for (const Case& c : cases) {
    // Loading again undoes the previous case's crop.
    view->SetImageFile(win::utf8_to_utf16(file.string()));
    paint();
    view->SetMode(ImageControlEx::kModeCut);
    band->SetVisible(true);
    band->SetPos(c.frame);
    view->CropToSelection(c.whiteCanvas);
    ASSERT_EQ(view->GetWorkingImage()->size(), c.expected) << c.whiteCanvas;
  }
  EXPECT_EQ(at(0, 0), kBlue) << "the thin frame cropped nothing";
  view->SetImageFile(win::utf8_to_utf16(file.string()));
  paint();
  band->SetVisible(true);
  band->SetPos(RECT{300, 100, 500, 200});
  view->CropToSelection(1);
  // The frame covers columns 150 to 249 and rows 50 to 99, so these four points are the pixels
  // just outside and just inside two opposite corners.
  EXPECT_EQ(at(149, 49), kWhite);
  EXPECT_EQ(at(150, 50), kBlue);
  EXPECT_EQ(at(249, 99), kRed);
  EXPECT_EQ(at(250, 100), kWhite);
  EXPECT_FALSE(band->IsOwnVisible());
}

TEST_F(EditTest, AGrabWhitensTheWholeRegionAndADropOverTheCornerSqueezesItIn) {
  grab();
  EXPECT_EQ(view->GetSelectionImage().size(), cv::Size(100, 50));
  EXPECT_EQ(at(150, 50), kWhite);
  EXPECT_EQ(at(249, 99), kWhite) << "no strip of old pixels at the right and bottom";
  EXPECT_EQ(at(250, 99), kRed);
  EXPECT_EQ(temp_files(), 1u);
  EXPECT_EQ(view->IsModified(), 1);

  // On the page this is (350, 275) to (450, 325), of which 50 x 25 pixels lie on it. The whole
  // selection is squeezed into that part, so its colours meet at column 375; merely clipped, it
  // would show blue at column 390.
  band->SetPos(RECT{700, 550, 900, 650});  // moved past the page's bottom-right corner
  // A press outside the band drops the selection.
  send(dui::UIEVENT_BUTTONDOWN, POINT{50, 50});
  EXPECT_EQ(at(360, 280), kBlue);
  EXPECT_EQ(at(390, 280), kRed);
  EXPECT_EQ(at(340, 270), kRed) << "nothing pasted outside the frame";
  EXPECT_FALSE(band->IsOwnVisible());
  EXPECT_EQ(temp_files(), 0u);
}

// The pointer resting over the view in between (a hover) must not make the end of the move lift
// whatever lies at the new place instead.
TEST_F(EditTest, AMovedSelectionIsDroppedWhereTheFrameWasMovedTo) {
  for (const bool rested : {false, true}) {
    view->SetImageFile(win::utf8_to_utf16(file.string()));
    paint();
    grab();
    // Key state 0 means that no button is held, so the pointer only passes over the frame.
    send(dui::UIEVENT_MOUSEMOVE, POINT{400, 150}, 0);
    if (rested) send(dui::UIEVENT_MOUSEHOVER, POINT{400, 150}, 0);
    drag(POINT{400, 150}, POINT{300, 150});  // the frame 50 page pixels to the left
    EXPECT_TRUE(view_test::same(band->GetPos(), RECT{200, 100, 400, 200})) << rested;
    send(dui::UIEVENT_BUTTONDOWN, POINT{50, 500});
    EXPECT_EQ(at(110, 60), kBlue) << rested;
    // The page was blue here before the drop, so red can only have come with the selection, from
    // page (240, 90).
    EXPECT_EQ(at(190, 90), kRed) << "the lifted region's red half, moved; rested " << rested;
    EXPECT_EQ(at(240, 60), kWhite) << "where the selection was lifted from; rested " << rested;
  }
}

TEST_F(EditTest, FusionPastesAtTheFramesSizeAndClosesIt) {
  grab();
  // This is 50 x 50 on the page, so the 100 x 50 selection is halved in width and its colours meet
  // at column 25. The page was blue there, which makes the red at column 40 the proof of the
  // paste.
  band->SetPos(RECT{0, 0, 100, 100});
  view->ApplyImageFusion();
  EXPECT_EQ(at(10, 40), kBlue);
  EXPECT_EQ(at(40, 40), kRed);
  EXPECT_TRUE(view->GetSelectionImage().empty());
  EXPECT_FALSE(band->IsOwnVisible());
  EXPECT_EQ(temp_files(), 0u);
}

TEST_F(EditTest, DeleteLeavesTheRegionWhiteCancelBringsThePageBack) {
  grab();
  EXPECT_TRUE(view->EndFrameSelection());
  EXPECT_FALSE(band->IsOwnVisible());
  EXPECT_EQ(at(160, 60), kWhite);

  view->HideSelectionFrame();
  EXPECT_EQ(view->IsModified(), 0);
  // The frame is already closed, yet the cancel still succeeds and the lifted pixels are back on
  // the page.
  EXPECT_TRUE(view->CancelFrameSelection());
  EXPECT_EQ(at(160, 60), kBlue);
  EXPECT_TRUE(view->GetSelectionImage().empty());
}

TEST_F(EditTest, TheViewRemovesItsOwnTemporaryFilesOnly) {
  // Its name looks like a temporary picture, so removal by pattern or by emptying the folder would
  // take it too.
  const auto foreign = folder / "temp" / "temp123.jpg";
  std::ofstream(foreign) << "someone else's";
  grab();
  EXPECT_EQ(temp_files(), 2u);
  panel_control.Remove(view);
  // Removing the view from its panel ends it, and the pointer must not be used afterwards.
  view = nullptr;
  EXPECT_EQ(temp_files(), 1u);
  EXPECT_TRUE(std::filesystem::exists(foreign));
}

TEST_F(EditTest, ClipboardTakesTheSelectionAtTheBandsSizeAndThePageUpTo1500) {
  // Starts at 1 so that the 0 below shows the call wrote its answer.
  int copied = 1;
  view->CopySelectionToClipboard(nullptr, &copied);
  EXPECT_EQ(copied, 0) << "no frame shown";

  grab();
  copied = 1;
  view->CopySelectionToClipboard(nullptr, &copied);
  EXPECT_EQ(copied, 1);
  EXPECT_EQ(dui::GetClipboardImage().size(), QSize(100, 50));
  // 400 x 200 in the view is 200 x 100 on the page: the copy follows the band's present size, not
  // the size at the grab.
  band->SetPos(RECT{300, 100, 700, 300});
  view->CopySelectionToClipboard(nullptr, &copied);
  const QImage stretched = dui::GetClipboardImage();
  EXPECT_EQ(stretched.size(), QSize(200, 100));
  EXPECT_EQ(stretched.pixel(10, 50), qRgb(0, 0, 255));
  EXPECT_EQ(stretched.pixel(190, 50), qRgb(255, 0, 0));

  view->CopyImageToClipboard(nullptr);
  EXPECT_EQ(dui::GetClipboardImage().size(), QSize(400, 300));
  const auto wide = folder / "wide.png";
  ASSERT_TRUE(cv::imwrite(wide.string(), cv::Mat(20, 1600, CV_8UC3, cv::Scalar(1, 2, 3))));
  view->SetImageFile(win::utf8_to_utf16(wide.string()));
  view->CopyImageToClipboard(nullptr);
  // Only the width is brought down to 1500. One common factor for both sides would leave about 19
  // rows instead of 20.
  EXPECT_EQ(dui::GetClipboardImage().size(), QSize(1500, 20));
}

TEST_F(EditTest, QuarterTurnsAndFlipsChangeBothImages) {
  view->RotationImage(0, QStringLiteral("R"));
  EXPECT_EQ(view->GetWorkingImage()->size(), cv::Size(300, 400));
  // A clockwise turn takes the left half to the top; the other way round red would be on top.
  EXPECT_EQ(at(0, 0), kBlue);
  EXPECT_EQ(at(0, 399), kRed);
  view->RotateAnyAngle(0);  // starts from the base: the turned page
  // The result is one pixel larger each way than the turned 300 x 400 page, so the base was turned
  // along with the working picture.
  EXPECT_EQ(view->GetWorkingImage()->size(), cv::Size(301, 401));

  view->SetImageFile(win::utf8_to_utf16(file.string()));
  view->SetModified(0);
  view->RotationImage(0, QStringLiteral("LR"));
  EXPECT_EQ(at(0, 0), kRed);
  EXPECT_EQ(view->IsModified(), 1);
  view->RotationImage(0, QStringLiteral("TB"));
  EXPECT_EQ(at(0, 299), kRed);
}

TEST_F(EditTest, AnyAngleAndAdjustmentStartAgainFromTheBase) {
  view->RotateAnyAngle(30);
  const cv::Mat once = view->GetWorkingImage()->clone();
  view->RotateAnyAngle(30);
  EXPECT_EQ(cv::norm(once, *view->GetWorkingImage(), cv::NORM_INF), 0.0) << "30 twice is 30";
  view->RotateAnyAngle(-30);
  // Opposite angles need the same bounding size, so only the pixels can tell them apart.
  EXPECT_EQ(view->GetWorkingImage()->size(), once.size());
  EXPECT_GT(cv::norm(once, *view->GetWorkingImage(), cv::NORM_INF), 0.0) << "-30 turns the other way";

  const cv::Mat base = two_colour_page();
  struct Case {
    int contrast, order;
    bool changes;
  };
  // Contrast 100 is neutral, and with order 4 the contrast of 50 has no effect. The last case also
  // shows that the change made by the second is not carried over. cv::norm needs equal sizes, so
  // the rotation above must be gone as well.
  for (const Case c : {Case{100, 1, false}, Case{50, 1, true}, Case{50, 4, false}}) {
    view->ImgPropertyAdjust(0, c.contrast, 0, c.order);
    EXPECT_EQ(cv::norm(base, *view->GetWorkingImage(), cv::NORM_INF) > 0.0, c.changes) << c.contrast << " " << c.order;
  }
}

// The base and a backup share a loaded page's pixels until the working picture is changed.
TEST_F(EditTest, ChangesInPlaceLeaveTheBaseAndTheBackupAsLoaded) {
  view->BackupImage(3);
  // The grab writes white into the working picture; if the pixels were still shared, the base and
  // the backup would turn white too.
  grab();
  ASSERT_EQ(at(160, 60), kWhite);
  view->ImgPropertyAdjust(0, 100, 0, 1);  // the base, unchanged
  EXPECT_EQ(at(160, 60), kBlue) << "the base";
  EXPECT_EQ(view->RestoreBackupImage(), 3);
  EXPECT_EQ(at(160, 60), kBlue) << "the backup";
}

TEST_F(EditTest, BackupComesBackWithItsTag) {
  view->BackupImage(5);
  view->RotationImage(0, QStringLiteral("LR"));
  EXPECT_EQ(view->RestoreBackupImage(), 5);
  EXPECT_EQ(at(0, 0), kBlue);
}

TEST_F(EditTest, AGreyPageSavedAfterColourEditsStaysGreyAndKeepsItsDensity) {
  const auto grey = folder / "grey.jpg";
  ASSERT_TRUE(cv::imwrite(grey.string(), cv::Mat(300, 400, CV_8UC1, cv::Scalar(128))));
  ASSERT_TRUE(SetTavoJpegDpi(grey, 300));
  ASSERT_EQ(view->SetImageFile(win::utf8_to_utf16(grey.string())), 1);
  view->ImgPropertyAdjust(0, 120, 0, 1);
  // The edit has made the working picture three-channel, so the save must turn it back to grey.
  ASSERT_EQ(view->GetWorkingImage()->channels(), 3);
  EXPECT_EQ(view->SaveEx(win::utf8_to_utf16(grey.string()), 90), FileProblem::kNone);
  EXPECT_EQ(identify(grey), "Gray 300");
  EXPECT_EQ(view->IsModified(), 0);
}

TEST_F(EditTest, AWriteCutShortLeavesTheOldFileWhole) {
  const auto page = folder / "page.jpg";
  ASSERT_TRUE(cv::imwrite(page.string(), two_colour_page()));
  const std::string before = read(page);
  view->SetImageFile(win::utf8_to_utf16(page.string()));
  view->ImgPropertyAdjust(0, 100, 200, 1);
  FileProblem problem = FileProblem::kNone;
  {
    // A quarter of the old size stops the write partway. The inner scope lifts the limit before
    // the checks.
    test_support::FileSizeLimit limit(before.size() / 4);
    problem = view->SaveEx(win::utf8_to_utf16(page.string()), 95);
  }
  EXPECT_EQ(problem, FileProblem::kDiskFull);
  EXPECT_EQ(read(page), before);
  EXPECT_EQ(view->IsModified(), 1);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++files;
  EXPECT_EQ(files, 3u) << "page.png, page.jpg, temp/ and nothing left over";
}

// After a save the view shows what the file holds: the new picture, with the file's density and
// permissions kept. A save the disk cannot take leaves the file whole and the edit on screen,
// unsaved, and says the disk is full.
TEST_F(EditTest, SavingShowsTheSavedPictureOrKeepsTheEdit) {
  using std::filesystem::perms;
  // A new file under the common umask 022 would be readable by others, so a replacement that lost
  // the old permissions would show.
  constexpr perms kOwnAndGroupRead = perms::owner_read | perms::owner_write | perms::group_read;
  // Rows come first here: the picture is 64 wide and 48 high, and a quarter turn gives
  // cv::Size(48, 64).
  cv::Mat noise(48, 64, CV_8UC3);
  cv::randu(noise, 0, 255);
  cv::Mat grey_noise(48, 64, CV_8UC1);
  cv::randu(grey_noise, 0, 255);
  struct Case {
    const char* name;
    const cv::Mat* picture;
    bool cutShort;
    int channels;
  } cases[] = {
      {"colour.jpg", &noise, false, 3},
      {"grey.jpg", &grey_noise, false, 1},
      {"colour.png", &noise, false, 3},
      {"short.jpg", &noise, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto page = folder / c.name;
    ASSERT_TRUE(cv::imwrite(page.string(), *c.picture));
    const bool jpeg = page.extension() == ".jpg";
    if (jpeg) {
      ASSERT_TRUE(SetTavoJpegDpi(page, 300));
    }
    std::filesystem::permissions(page, kOwnAndGroupRead);
    const std::string before = read(page);
    ASSERT_EQ(view->SetImageFile(win::utf8_to_utf16(page.string())), c.channels);
    view->RotationImage(0, QStringLiteral("R"));
    // Cloned because the save may replace the view's own picture.
    const cv::Mat turned = view->GetWorkingImage()->clone();
    std::optional<test_support::FileSizeLimit> limit;
    if (c.cutShort) limit.emplace(before.size() / 4);
    const FileProblem problem = view->SaveAndReload(95);
    // Lifts the limit before the next case writes its files.
    limit.reset();
    EXPECT_EQ(problem, c.cutShort ? FileProblem::kDiskFull : FileProblem::kNone);
    EXPECT_EQ(read(page) == before, c.cutShort);
    EXPECT_EQ(view->IsModified(), c.cutShort ? 1 : 0);
    // Turned on screen either way.
    EXPECT_EQ(view->GetWorkingImage()->size(), cv::Size(48, 64));
    if (c.cutShort) {
      ASSERT_EQ(view->GetWorkingImage()->type(), turned.type());
      EXPECT_EQ(cv::norm(*view->GetWorkingImage(), turned, cv::NORM_INF), 0.0);
    } else {
      // JPEG changes pixels when written, so the view is compared with the file read back and not
      // with the turned picture.
      CvvImage file_now;
      ASSERT_TRUE(file_now.Load(page, -1));
      ASSERT_EQ(view->GetWorkingImage()->size(), file_now.GetImage()->size());
      ASSERT_EQ(view->GetWorkingImage()->type(), file_now.GetImage()->type());
      EXPECT_EQ(cv::norm(*view->GetWorkingImage(), *file_now.GetImage(), cv::NORM_INF), 0.0);
    }
    int dpi = 0;
    // For the PNG both sides are false; a JPEG must yield a density, and it must be 300.
    EXPECT_EQ(jpeg && GetTavoJpegDpi(page, &dpi) && dpi == 300, jpeg);
    EXPECT_EQ(std::filesystem::status(page).permissions() & std::filesystem::perms::all, kOwnAndGroupRead);
  }
}

}  // namespace
