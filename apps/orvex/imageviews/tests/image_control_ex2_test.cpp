// The preview control: scale rules, the pending builds and their message, page and print
// layouts, and the adjustments of its own image and of files.
#include "imageviews/image_control_ex2.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdio>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <win/messages.h>

#include "app_paths.h"
#include "image_files.h"
#include "preview_test_support.h"
#include "program_messages.h"
#include "window_test_support.h"

namespace {

using preview_test::TempFolder;

// OpenCV keeps channels in blue, green, red order, so pure red is (0, 0, 255).
const cv::Scalar kRed(0, 0, 255);
const cv::Scalar kGreen(0, 255, 0);

// The tests set a mode first and read the display image only after this call, because painting
// carries out the pending build. The picture painted on is thrown away.
void paint(ImageControlEx2& control) {
  QImage picture(600, 600, QImage::Format_RGB32);
  QPainter painter(&picture);
  control.PaintBkImage(painter);
}

// Takes x before y, while cv::Mat::at wants the row first. The image must hold three 8-bit
// channels.
cv::Vec3b at(const cv::Mat& image, int x, int y) { return image.at<cv::Vec3b>(y, x); }

TEST(PreviewScale, ByTable) {
  TempFolder folder;
  const std::u16string large = folder.Write("large.png", cv::Mat(3000, 4000, CV_8UC3, kRed));
  struct Case {
    int inset, pageMode;
    SIZE page;
    float scale;
    cv::Size shown;
  };
  // The smaller ratio wins. With inset 10 a 400 x 300 view leaves 380 x 280: 380/4000 is 0.095 and
  // 280/3000 is 0.0933, so the height decides and the width becomes 4000 * 0.0933 = 373. In page
  // mode 248/2480 = 0.1 decides, and a page of 0 x 0 gives scale 1.
  const Case cases[] = {
      {0, 0, {0, 0}, 0.1f, {400, 300}},
      {10, 0, {0, 0}, 280.0f / 3000.0f, {373, 280}},
      {0, 1, {2480, 3508}, 0.1f, {400, 300}},  // the page's scale, not the image's
      {0, 1, {0, 0}, 1.0f, {4000, 3000}},
  };
  for (const Case& c : cases) {
    ImageControlEx2 control;
    // Inset and page size go in before the file, because the scale is read straight after
    // SetImageFile.
    control.SetImageInset(c.inset);
    control.SetPageSize(c.page.cx, c.page.cy);
    const int width = c.pageMode == 1 ? 248 : 400;
    const int height = c.pageMode == 1 ? 351 : 300;
    control.SetImageFile(large, width, height, c.pageMode);
    EXPECT_NEAR(control.GetScale(), c.scale, 1e-5) << c.inset << " " << c.pageMode;
    EXPECT_EQ(control.GetScaledImage().size(), c.shown);
    EXPECT_EQ(control.GetShowImageWidth(), c.shown.width);
    EXPECT_EQ(control.GetImageWidth(), 4000);
  }
}

TEST(PreviewScale, MissingFileInPageModeReleasesTheImagesAndScalesThePage) {
  TempFolder folder;
  ImageControlEx2 control;
  // Before anything is loaded the width and height getters answer -1, not 0.
  EXPECT_EQ(control.GetImageWidth(), -1);
  EXPECT_EQ(control.GetShowImageHeight(), -1);
  control.SetImageFile(folder.Write("page.png", cv::Mat(30, 40, CV_8UC3, kRed)), 40, 30, 0);
  ASSERT_EQ(control.GetImageWidth(), 40);
  // The page alone is enough for a scale: 248/2480 = 0.1 is just below 351/3508, so 0.1 is
  // expected although there is no picture to apply it to.
  control.SetPageSize(2480, 3508);
  control.SetImageFile((folder.path() / "missing.jpg").u16string(), 248, 351, 1);
  EXPECT_NEAR(control.GetScale(), 0.1f, 1e-6);
  EXPECT_TRUE(control.GetSourceImage().empty());
  EXPECT_TRUE(control.GetScaledImage().empty());
  EXPECT_TRUE(control.GetDisplayImage().empty());
  EXPECT_EQ(control.GetImageWidth(), -1);
  // GetImageSize reports an empty control as 0, where GetImageWidth reports -1.
  EXPECT_EQ(control.GetImageSize().cx, 0);
}

TEST(PreviewScale, UnreadableFileKeepsThePreviousImagesAndNonAsciiNamesLoad) {
  TempFolder folder;
  ImageControlEx2 control;
  control.SetImageFile(folder.Write("Seite ü 頁.png", cv::Mat(30, 40, CV_8UC3, kRed)), 40, 30, 0);
  ASSERT_EQ(control.GetImageWidth(), 40);
  const std::filesystem::path junk = folder.path() / "junk.jpg";
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // control opens the file.
  std::ofstream(junk) << "not a picture";
  control.SetImageFile(junk.u16string(), 40, 30, 0);
  EXPECT_EQ(control.GetImageWidth(), 40);
  EXPECT_EQ(control.GetShowImageWidth(), 40);
}

TEST(PreviewScale, SetPosAndSetScaleAndPageSizeOfTheImage) {
  TempFolder folder;
  ImageControlEx2 control;
  control.SetImageFile(folder.Write("page.png", cv::Mat(300, 400, CV_8UC3, kRed)), 400, 300, 0);
  // 100/400 = 0.25 is smaller than 150/300 = 0.5 and becomes the scale. The scaled image keeps its
  // 400 columns until SetScale rebuilds it.
  control.SetPos(RECT{0, 0, 100, 150});
  EXPECT_FLOAT_EQ(control.GetScale(), 0.25f);
  EXPECT_EQ(control.GetScaledImage().cols, 400) << "SetPos does not rebuild";
  control.SetScale(0.5f);
  EXPECT_EQ(control.GetScaledImage().size(), cv::Size(200, 150));
  EXPECT_EQ(control.GetDisplayImage().size(), cv::Size(200, 150));
  // A page of 0 x 0 makes the page layout take the image's own size: 400 x 300 at scale 0.5 gives
  // 200 x 150.
  control.SetPageSize(0, 0);
  control.SetFitMode(2);
  control.SetMode(ImageControlEx2::kModePageLayout);
  paint(control);
  EXPECT_EQ(control.GetDisplayImage().size(), cv::Size(200, 150)) << "the page is the image";
}

// Gives the control a window to notify and counts what arrives there. The window procedure
// captures the fixture, so TearDown destroys the window while the control and the counter still
// exist.
class PreviewBuilds : public ::testing::Test {
 protected:
  void SetUp() override {
    window = win::create_window([this](HWND, UINT message, WPARAM wparam, LPARAM) -> LRESULT {
      // The message carries the address of its sender in wparam, so only messages from this
      // control are counted.
      if (message == kMsgClipViewChanged && wparam == reinterpret_cast<WPARAM>(&control)) ++posted;
      return 0;
    });
    control.SetNotify(window, kMsgClipViewChanged);
  }
  void TearDown() override { win::destroy_window(window); }
  // The condition never holds, so the wait runs to its limit and gives posted messages time to
  // arrive. The count is a running total and is not reset between calls.
  int drained() {
    startup_test::WaitUntil([] { return false; }, 100);
    return posted;
  }

  TempFolder folder;
  ImageControlEx2 control;
  HWND window = nullptr;
  int posted = 0;
};

TEST_F(PreviewBuilds, OneMessagePerPendingBuildAndModeNineRebuildsOnlyWhenSetAgain) {
  control.SetImageFile(folder.Write("a.png", cv::Mat(30, 40, CV_8UC3, kRed)), 40, 30, 0);
  control.SetMode(ImageControlEx2::kModePlain);
  paint(control);
  // The first paint used up the pending build, so this one must not post a second message.
  paint(control);
  EXPECT_EQ(control.GetMode(), 39);
  EXPECT_EQ(drained(), 1);
  control.SetImageFile(folder.Write("b.png", cv::Mat(30, 40, CV_8UC3, kGreen)), 40, 30, 0);
  // Setting the same mode again makes a new build pending. The display then turns green and the
  // total goes from 1 to 2.
  control.SetMode(ImageControlEx2::kModePlain);
  paint(control);
  EXPECT_EQ(at(control.GetDisplayImage(), 5, 5), cv::Vec3b(0, 255, 0));
  EXPECT_EQ(drained(), 2);
  // The window stays the same and only the message value becomes 0. The build still runs, but the
  // total must stay at 2.
  control.SetNotify(window, 0);
  control.SetMode(ImageControlEx2::kModePlain);
  paint(control);
  EXPECT_EQ(drained(), 2) << "no message without a notify value";
}

TEST_F(PreviewBuilds, ColourPreviewFileComesFromTheWorkingFolder) {
  // The test hands the control no path for this mode. The control finds ModalPreView.jpg through
  // the global folder setting, which therefore has to be in place before the paint.
  g_appPaths.tempFolder = folder.path().u16string() + u"/";
  folder.Write("ModalPreView.jpg", cv::Mat(20, 30, CV_8UC3, cv::Scalar(200, 200, 200)));
  control.SetMode(ImageControlEx2::kModeColourPreview);
  paint(control);
  EXPECT_EQ(control.GetMode(), 41);
  // cv::Mat was given 20 rows and 30 columns, and cv::Size names the width first.
  EXPECT_EQ(control.GetDisplayImage().size(), cv::Size(30, 20));
  EXPECT_EQ(drained(), 1);
}

// A 200 x 100 red picture on a 400 x 400 page at scale 1, background blue.
class PageLayout : public ::testing::Test {
 protected:
  // The page size must precede the load: a 400 x 400 view on a 400 x 400 page gives scale 1, so
  // the tests can use page pixels directly as display pixels.
  void SetUp() override {
    control.SetPageSize(400, 400);
    // Windows colour values hold blue in the third byte, so 0x00FF0000 is pure blue.
    control.SetBkColor(0x00FF0000);
    control.SetImageFile(folder.Write("small.png", cv::Mat(100, 200, CV_8UC3, kRed)), 400, 400, 1);
  }
  // Sets fit and alignment first, then the mode, and paints to run the build. The result refers to
  // the control's own display image, so look at it before calling build again.
  const cv::Mat& build(int fit, int alignHor, int alignVer) {
    control.SetFitMode(fit);
    control.SetAlignHor(alignHor);
    control.SetAlignVer(alignVer);
    control.SetMode(ImageControlEx2::kModePageLayout);
    paint(control);
    return control.GetDisplayImage();
  }

  TempFolder folder;
  ImageControlEx2 control;
};

TEST_F(PageLayout, FitModesAndAlignments) {
  const cv::Vec3b blue(255, 0, 0);
  const cv::Vec3b red(0, 0, 255);
  ASSERT_FLOAT_EQ(control.GetScale(), 1.0f);
  // countNonZero accepts a single channel only, so reshape(1) spreads the three channels over the
  // columns. A count of 0 then means that no byte of the page differs from blue.
  EXPECT_EQ(cv::countNonZero(build(0, 1, 1).reshape(1) != cv::Mat(400, 400, CV_8UC3, cv::Scalar(255, 0, 0)).reshape(1)),
            0)
      << "fit 0 is a blank page";
  struct Case {
    int fit, alignHor, alignVer;
    cv::Rect picture;
  };
  // Fit 1 keeps 200 x 100: centred gives x = (400 - 200) / 2 = 100, and bottom gives y = 400 - 100
  // = 300. Fit 2 enlarges in proportion to 400 x 200, so only the vertical alignment still
  // matters. Fit 3 stretches over the whole page. An unknown alignment such as 7 acts like 0.
  const Case cases[] = {
      {1, 0, 0, {0, 0, 200, 100}}, {1, 1, 2, {100, 300, 200, 100}}, {1, 2, 1, {200, 150, 200, 100}},
      {1, 7, 7, {0, 0, 200, 100}}, {2, 0, 1, {0, 100, 400, 200}},   {2, 1, 2, {0, 200, 400, 200}},
      {3, 2, 2, {0, 0, 400, 400}},
  };
  for (const Case& c : cases) {
    const cv::Mat& page = build(c.fit, c.alignHor, c.alignVer);
    ASSERT_EQ(page.size(), cv::Size(400, 400));
    const cv::Rect r = c.picture;
    EXPECT_EQ(at(page, r.x, r.y), red) << c.fit << " " << c.alignHor << c.alignVer;
    EXPECT_EQ(at(page, r.x + r.width - 1, r.y + r.height - 1), red) << c.fit << " " << c.alignHor << c.alignVer;
    // A blue pixel just outside the picture proves where it ends. The check is skipped where the
    // picture touches the page border, since there is no pixel beyond it.
    if (r.x > 0) {
      EXPECT_EQ(at(page, r.x - 1, r.y), blue);
    }
    if (r.y + r.height < 400) {
      EXPECT_EQ(at(page, r.x, r.y + r.height), blue);
    }
  }
}

TEST_F(PageLayout, LargerPictureIsReducedToThePage) {
  control.SetPageSize(100, 100);
  // 100/400 = 0.25 brings the 400 x 100 picture down to 100 x 25. Centred, it covers roughly rows
  // 37 to 62, so row 50 is red and row 10 is background.
  control.SetImageFile(folder.Write("wide.png", cv::Mat(100, 400, CV_8UC3, kRed)), 100, 100, 1);
  const cv::Mat& page = build(1, 1, 1);
  ASSERT_EQ(page.size(), cv::Size(100, 100));
  EXPECT_EQ(at(page, 50, 50), cv::Vec3b(0, 0, 255));
  EXPECT_EQ(at(page, 50, 10), cv::Vec3b(255, 0, 0));  // 100 x 25 band in the middle
}

TEST(PrintLayout, ActualSizeShowsTheTopLeftPartAndFitAndStretchUseTheScaledImage) {
  TempFolder folder;
  cv::Mat picture(400, 400, CV_8UC3, kRed);
  // The sub-rectangle shares its pixels with the picture, so this colours the top left quarter of
  // the picture itself.
  picture(cv::Rect(0, 0, 200, 200)).setTo(kGreen);
  dui::CHorizontalLayoutUI parent;
  parent.SetFixedWidth(200);
  parent.SetFixedHeight(200);
  auto* control = new ImageControlEx2;
  parent.Add(control);
  control->SetImageFile(folder.Write("quarters.png", picture), 400, 400, 0);
  control->SetPageSize(200, 200);
  struct Case {
    int fit;
    cv::Vec3b top_left, bottom_right;
  };
  // Fit 0 shows the first 200 x 200 pixels unscaled, which are all green. Fits 1 and 2 halve the
  // whole 400 x 400 picture, so green ends at 100 and the far corner is red.
  const Case cases[] = {{0, {0, 255, 0}, {0, 255, 0}}, {1, {0, 255, 0}, {0, 0, 255}}, {2, {0, 255, 0}, {0, 0, 255}}};
  for (const Case& c : cases) {
    control->SetFitMode(c.fit);
    control->SetMode(ImageControlEx2::kModePrintLayout);
    paint(*control);
    const cv::Mat& page = control->GetDisplayImage();
    ASSERT_EQ(page.size(), cv::Size(200, 200));
    EXPECT_EQ(at(page, 2, 2), c.top_left) << c.fit;
    EXPECT_EQ(at(page, 197, 197), c.bottom_right) << c.fit;
  }
}

TEST(PreviewPaint, SoftFrameRingsAroundThePictureAndPlainBlitForBuiltModes) {
  TempFolder folder;
  ImageControlEx2 control;
  // The control is 20 pixels larger than the picture each way, which leaves 10 on each side for
  // the frame. The picture spans 10 to 209, so x = 9 is the innermost ring and x = 0 the
  // outermost.
  control.SetPos(RECT{0, 0, 220, 220});
  control.SetImageFile(folder.Write("black.png", cv::Mat(200, 200, CV_8UC3, cv::Scalar(0, 0, 0))), 200, 200, 0);
  QImage picture(220, 220, QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    // The inner block ends the painter before the picture's pixels are read.
    QPainter painter(&picture);
    control.PaintBkImage(painter);
  }
  // The picture fills 200 x 200 in the middle; the ring next to it is 129 blended 25/75 on white.
  EXPECT_EQ(qRed(picture.pixel(110, 110)), 0);
  EXPECT_NEAR(qRed(picture.pixel(9, 110)), static_cast<int>(129 * 0.25 + 255 * 0.75), 1);
  EXPECT_NEAR(qRed(picture.pixel(0, 110)), static_cast<int>(241 * 0.25 + 255 * 0.75), 1);
  // 39 is the value GetMode returns for kModePlain. The 200 x 200 picture is now stretched to 220
  // x 220 without a frame, so the corner turns black.
  control.SetMode(39);
  picture.fill(Qt::white);
  {
    QPainter painter(&picture);
    control.PaintBkImage(painter);
  }
  EXPECT_EQ(qRed(picture.pixel(0, 0)), 0) << "plain blit stretches over the whole control";
}

TEST(PreviewAdjust, ContrastStrokesOrdersAndCommit) {
  TempFolder folder;
  cv::Mat tones(40, 40, CV_8UC3, cv::Scalar(200, 200, 200));
  tones(cv::Rect(0, 0, 20, 40)).setTo(cv::Scalar(100, 100, 100));
  ImageControlEx2 control;
  // At scale 0.5 display column 15 shows source column 30, and display column 2 shows source
  // column 4. The checks below use such pairs.
  control.SetImageFile(folder.Write("tones.png", tones), 20, 20, 0);
  ASSERT_FLOAT_EQ(control.GetScale(), 0.5f);

  control.ImgPropertyAdjust(0, 150, 0, 4, 1);
  EXPECT_EQ(at(control.GetSourceImage(), 30, 5), cv::Vec3b(200, 200, 200)) << "order 4 does nothing";
  // The value 150 multiplies each tone by 1.5: 100 becomes 150, while 200 would become 300 and
  // stops at 255.
  control.ImgPropertyAdjust(0, 150, 0, 1, 0);
  EXPECT_EQ(control.GetDisplayImage().size(), cv::Size(20, 20));
  EXPECT_EQ(at(control.GetDisplayImage(), 15, 5), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(at(control.GetDisplayImage(), 2, 5), cv::Vec3b(150, 150, 150));
  EXPECT_EQ(at(control.GetSourceImage(), 2, 5), cv::Vec3b(100, 100, 100)) << "commit 0 keeps the source";

  // Commit 1 writes the 150 into the source, so the next call yields 150 * 1.5 = 225. The
  // uncommitted result before it did not add up, because each adjustment starts from the source.
  control.ImgPropertyAdjust(0, 150, 0, 2, 1);
  control.ImgPropertyAdjust(0, 150, 0, 3, 0);
  EXPECT_EQ(at(control.GetDisplayImage(), 2, 5), cv::Vec3b(225, 225, 225)) << "the committed source adjusted again";

  for (int stroke : {1, -1}) {
    cv::Mat dot(9, 9, CV_8UC3, cv::Scalar(255, 255, 255));
    // A black dot on white shows the direction of the stroke. Erosion takes the darkest neighbour
    // and grows the dot to 2 x 2, while dilation takes the lightest and removes it. Contrast 100
    // leaves the tones alone.
    dot.at<cv::Vec3b>(4, 4) = cv::Vec3b(0, 0, 0);
    ImageControlEx2 dotted;
    dotted.SetImageFile(folder.Write("dot.png", dot), 9, 9, 0);
    dotted.ImgPropertyAdjust(stroke, 100, 0, 3, 1);
    cv::Mat expected;
    if (stroke > 0) cv::erode(dot, expected, cv::Mat::ones(2, 2, CV_8U));
    if (stroke < 0) cv::dilate(dot, expected, cv::Mat::ones(2, 2, CV_8U));
    EXPECT_EQ(cv::norm(dotted.GetSourceImage(), expected, cv::NORM_INF), 0) << stroke;
  }
}

// Asks ImageMagick for the horizontal density, so that the file is judged by a separate reader. If
// the tool cannot run, the result is empty and the comparison fails. The path stands between
// single quotes and must contain none.
std::string identify_density(const std::filesystem::path& file) {
  const std::string command = "identify -units PixelsPerInch -format '%x' '" + file.string() + "' 2>/dev/null";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[64];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

TEST(BatchAdjust, KeepsTheDensityAndWritesWholeOrNotAtAll) {
  TempFolder folder;
  const cv::Mat page(300, 200, CV_8UC3, cv::Scalar(100, 100, 100));
  const std::u16string dense = folder.Write("dense.jpg", page);
  // Only the JPEG is given a density, and its output must carry the same 300. For the plain
  // picture 96 is expected.
  ASSERT_TRUE(SetMyExifInfo(std::filesystem::path(dense), 300));
  const std::u16string plain = folder.Write("plain.png", page);
  const std::filesystem::path out1 = folder.path() / "out1.jpg";
  const std::filesystem::path out2 = folder.path() / "out2.jpg";
  ASSERT_TRUE(ImageControlEx2::BatchImgPropertyAdjust(dense, out1.u16string(), 0, 150, 0, 1));
  ASSERT_TRUE(ImageControlEx2::BatchImgPropertyAdjust(plain, out2.u16string(), 0, 150, 0, 2));
  EXPECT_EQ(identify_density(out1), "300");
  EXPECT_EQ(identify_density(out2), "96");
  // 100 * 1.5 = 150, with a tolerance of 2 because JPEG does not store tones exactly.
  EXPECT_NEAR(cv::imread(out1.string()).at<cv::Vec3b>(10, 10)[0], 150, 2);

  // Order 4 is refused here too, and the target named is the finished out1.jpg, which must still
  // read 300 at the end.
  EXPECT_FALSE(ImageControlEx2::BatchImgPropertyAdjust(dense, out1.u16string(), 0, 150, 0, 4));
  EXPECT_FALSE(ImageControlEx2::BatchImgPropertyAdjust((folder.path() / "missing.jpg").u16string(),
                                                       (folder.path() / "none.jpg").u16string(), 0, 150, 0, 1));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "none.jpg"));

  // A write cut short by the file-size limit leaves the old target as it was.
  const std::u16string big = folder.Write("big.png", [] {
    // Random noise hardly compresses, so the adjusted picture needs far more than the 8192 bytes
    // allowed below.
    cv::Mat noise(800, 800, CV_8UC3);
    cv::randu(noise, 0, 255);
    return noise;
  }());
  const auto before = std::filesystem::file_size(out1);
  // The limit is set in a child process, since it would otherwise cut short every later write of
  // the test program.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default the signal for exceeding the limit kills the process. Ignored, it lets the write
    // fail with an error that the function can report.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{8192, 8192};
    setrlimit(RLIMIT_FSIZE, &limit);
    // _exit runs no destructors, so the child does not clean up the folder the parent still uses.
    // The code is 1 when the function claims success, so the parent expects 0.
    _exit(ImageControlEx2::BatchImgPropertyAdjust(big, out1.u16string(), 0, 120, 0, 1) ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut-short write is reported";
  EXPECT_EQ(std::filesystem::file_size(out1), before);
  EXPECT_EQ(identify_density(out1), "300");
  // The five are dense.jpg, plain.png, out1.jpg, out2.jpg and big.png.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
  EXPECT_EQ(entries, 5) << "no temporary left";
}

}  // namespace
