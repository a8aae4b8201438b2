// Captures: validation, the source file, and what each process type writes.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <optional>
#include <random>

#include <test_support/file_size_limit.h>

#include "engine_setup.h"
#include "fixtures.h"
#include "tool_output.h"

namespace camvex::testing {
namespace {

using QC = CDLL_CamvexImp;
namespace fs = std::filesystem;

// Each test gets a fresh engine, host and folder from its own setup. The usual path is show() to
// put a picture before the camera, open() to start it, grab() to capture, and processed() to wait
// for the processing thread, which works after grab() has returned.
class Capture : public ::testing::Test {
 protected:
  Capture() : setup(kAllSizesScript) { fs::create_directories(out()); }

  fs::path out() const { return setup.folder() / "out"; }
  std::u16string out(const std::string& name) const { return (out() / name).u16string(); }
  void show(const cv::Mat& picture) { cv::imwrite((setup.folder() / "page0.jpg").string(), picture); }
  // Waits for three frames, so that a capture straight afterwards has a picture to take.
  void open() {
    ASSERT_EQ(engine().TAVO_OpenDevice(0, 1600, 1200, 0, 0), QC::QC_ERR_NONE);
    ASSERT_TRUE(wait_for_frames(setup.host(), 3));
  }
  // The defaults are an acceptable request, colour 0 at quality 90, so a test names just what it
  // is about.
  int grab(const std::u16string& file, int color = 0, int quality = 90, int compress = 1,
           const std::u16string& second = u"", unsigned* pages = nullptr) {
    return engine().TAVO_GrabImage(0, file.c_str(), 300, color, 0, 0, quality, compress, second.c_str(), pages);
  }
  // The process messages, once `count` have arrived.
  std::vector<Received> processed(int count) {
    // Checks without stopping, so on a timeout the messages that did arrive are still returned.
    // Callers that index into the list rely on the count having been reached.
    EXPECT_TRUE(setup.host().wait_for(kProcessMessage, count, 60000));
    return setup.host().received(kProcessMessage);
  }
  CDLL_Camvex& engine() { return setup.engine(); }

  EngineSetup setup;
};

// An unreadable or absent file gives an empty image and so a size of 0 x 0, which the size checks
// then catch.
cv::Size size_of(const fs::path& file) {
  const cv::Mat image = cv::imread(file.string());
  return image.size();
}

TEST_F(Capture, RefusesBadRequestsBeforeSavingAnything) {
  show(quarters_page_mat());
  // Pausing comes before opening, so that no frame is taken in between. open() cannot be used
  // here, because it waits for frames.
  engine().TAVO_PausePreview(true);
  ASSERT_EQ(engine().TAVO_OpenDevice(0, 1600, 1200, 0, 0), QC::QC_ERR_NONE);
  struct Case {
    const char* file;
    int color, quality, compress, expected;
  };
  // Some rows are there because they pass validation: quality 101 is refused for a JPEG but not
  // for a BMP, and "a.TIFF" with compression 4 shows that capital letters in the extension are
  // accepted. The empty name is refused as a missing argument.
  const Case cases[] = {
      {"a.gif", 0, 90, 1, QC::QC_ERR_FILE_TYPE},        {"a", 0, 90, 1, QC::QC_ERR_FILE_TYPE},
      {"a.tif", 0, 90, 2, QC::QC_ERR_TIFF_COMPRESSION}, {"a.jpg", 0, 101, 1, QC::QC_ERR_QUALITY},
      {"a.jpg", 6, 90, 1, QC::QC_ERR_COLOR_MODE},       {"a.bmp", 0, 101, 1, QC::QC_ERR_NULL_ARGUMENT},
      {"a.TIFF", 0, 90, 4, QC::QC_ERR_NULL_ARGUMENT},   {"", 0, 90, 1, QC::QC_ERR_NULL_ARGUMENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // No frame reached the engine while paused: acceptable requests stop at "no frame".
    EXPECT_EQ(grab(c.file[0] ? out(c.file) : u"", c.color, c.quality, c.compress), c.expected);
  }
  EXPECT_EQ(engine().TAVO_GrabImage(2, out("a.jpg").c_str(), 300, 0, 0, 0, 90, 1, nullptr, nullptr),
            QC::QC_ERR_DEVICE_INDEX);
  // With 260 letters and the extension, the name alone is longer than the 255 bytes common Linux
  // file systems allow.
  const std::u16string long_name = out(std::string(260, 'n') + ".jpg");
  EXPECT_EQ(grab(long_name), QC::QC_ERR_OPEN_FILE);
  // Lets messages still under way arrive first; without it the zero counts below could pass too
  // early.
  setup.host().drain();
  EXPECT_EQ(setup.host().count(kImageMessage), 0);
  EXPECT_EQ(setup.host().count(kProcessMessage), 0);
  EXPECT_TRUE(fs::is_empty(setup.folder() / "source"));
}

// The saved source keeps the requested name, even "IMG.png", but its content is JPEG. The target
// is what follows the extension.
TEST_F(Capture, SourceIsAJpegOfQuality85WithTheDpiAndTargetFollows) {
  show(quarters_page_mat());
  open();
  ASSERT_EQ(grab(out("IMG.png")), QC::QC_ERR_NONE);
  const auto results = processed(1);
  const auto images = setup.host().received(kImageMessage);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].wparam, 0u);
  const fs::path source = images[0].path;
  EXPECT_EQ(source, setup.folder() / "source" / "IMG.png");
  // The capture asked for quality 90, so 85 shows that the source has a quality of its own.
  EXPECT_EQ(tool_output("identify -format '%m %Q %wx%h' '" + source.string() + "'"), "JPEG 85 1600x1200");
  EXPECT_EQ(tool_output("exiftool -s3 -XResolution '" + source.string() + "'"), "300");
  ASSERT_EQ(results[0].results.size(), 1u);
  EXPECT_EQ(results[0].results[0].error, 0);
  EXPECT_EQ(fs::path(std::u16string(results[0].results[0].path)), out() / "IMG.png");
  EXPECT_EQ(tool_output("identify -format '%m %wx%h' '" + (out() / "IMG.png").string() + "'"), "PNG 1600x1200");
  // The page step writes a base file to the result folder besides the target the caller named.
  EXPECT_TRUE(fs::exists(setup.folder() / "result" / "IMG.png"));
}

// A source the disk cannot take is a write failure, so the host can say so: nothing is processed
// and no part of the source is left.
TEST_F(Capture, ASourceTheDiskCannotTakeIsAWriteFailure) {
  show(quarters_page_mat());
  open();
  {
    // The limit of 1000 bytes is far below a 1600 x 1200 JPEG. The inner scope lifts it again
    // before the checks run.
    test_support::FileSizeLimit full(1000);
    EXPECT_EQ(grab(out("full.jpg")), QC::QC_ERR_WRITE_FILE);
  }
  setup.host().drain();
  const auto images = setup.host().received(kImageMessage);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_NE(images[0].wparam, 0u);
  EXPECT_EQ(setup.host().count(kProcessMessage), 0);
  EXPECT_TRUE(fs::is_empty(setup.folder() / "source"));
}

// The host enables capturing at the first frame message: by then the frame must be there to capture,
// however long the stream thread takes over it (here a digital zoom of every frame).
TEST_F(Capture, AFrameMessageComesWithAFrameToCapture) {
  show(quarters_page_mat());
  // A divisor of 4 is above 2, so the setter accepts it and does not keep the earlier one.
  engine().TAVO_SetDigitalZoom(1, 4.0f);
  ASSERT_EQ(engine().TAVO_OpenDevice(0, 1600, 1200, 0, 0), QC::QC_ERR_NONE);
  // Waits for a single message, where open() would wait for three frames and so hide a message
  // that came ahead of its frame.
  ASSERT_TRUE(setup.host().wait_for(kFrameMessage, 1, 20000));
  ASSERT_EQ(grab(out("first.jpg")), QC::QC_ERR_NONE);
  processed(1);
}

TEST_F(Capture, GrabScaleGivesTheGrabSizeAndTurnsAreSavedTurned) {
  show(quarters_page_mat());
  open();
  // 4608 x 3456 divided by 1.125 is 4096 x 3072, the size the scale is applied to.
  engine().TAVO_SetGrabScale(1.125f);
  ASSERT_EQ(grab(out("big.jpg")), QC::QC_ERR_NONE);
  // Back to 1 before the second capture, which is then expected at the plain 1600 x 1200, turned
  // to 1200 x 1600.
  engine().TAVO_SetGrabScale(1.0f);
  ASSERT_EQ(engine().TAVO_SetAngle(90), QC::QC_ERR_NONE);
  ASSERT_EQ(grab(out("turned.jpg")), QC::QC_ERR_NONE);
  processed(2);
  EXPECT_EQ(tool_output("identify -format '%wx%h' '" + (setup.folder() / "source" / "big.jpg").string() + "'"),
            "4608x3456");
  const cv::Mat turned = cv::imread((setup.folder() / "source" / "turned.jpg").string());
  // at() takes the row first, so this is x 1000, y 200, well inside the top right quarter of the
  // 1200 x 1600 picture. OpenCV stores blue, green, red, so index 2 is red.
  ASSERT_EQ(turned.size(), cv::Size(1200, 1600));
  // Turned clockwise: the red top-left quarter is now top right.
  const cv::Vec3b top_right = turned.at<cv::Vec3b>(200, 1000);
  EXPECT_GT(top_right[2], 150);
  EXPECT_LT(top_right[1], 120);
}

TEST_F(Capture, FailedSourceSaveIsReportedAndNothingIsProcessed) {
  show(quarters_page_mat());
  open();
  // A folder that is not there cannot be written, whoever runs the test.
  engine().TAVO_SetSourceFolder((setup.folder() / "missing" / "folder").u16string().c_str());
  EXPECT_EQ(grab(out("IMG.jpg")), QC::QC_ERR_OPEN_FILE);
  setup.host().drain();
  const auto images = setup.host().received(kImageMessage);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_NE(images[0].wparam, 0u);
  // The failure message names the target the caller asked for, not the source that could not be
  // written.
  EXPECT_EQ(fs::path(images[0].path), out() / "IMG.jpg");
  EXPECT_EQ(setup.host().count(kProcessMessage), 0);
}

TEST_F(Capture, SinglePageCutFindsThePageCorners) {
  // A fixed seed gives the same page on each run, so a failure can be repeated.
  std::mt19937 random(7);
  const jwapp_test::Page page = jwapp_test::render_page({}, random);
  jwapp_test::SceneStyle style;
  // The tilt makes the corners differ from an upright rectangle, so finding them takes real
  // detection.
  style.tilt_degrees = 4;
  const jwapp_test::Scene scene = jwapp_test::place_page(page.image, style, random);
  show(scene.picture);
  open();
  ASSERT_EQ(engine().TAVO_SetProcessType(1), QC::QC_ERR_NONE);
  ASSERT_EQ(grab(out("page.jpg"), 1), QC::QC_ERR_NONE);
  const auto results = processed(1);
  const QC_IMAGE_RESULT& result = results[0].results.at(0);
  EXPECT_EQ(result.error, 0);
  for (int k = 0; k < 4; ++k) {
    // The corners are in frame pixels, so 20 is a little over one percent of the 1600 pixel width.
    EXPECT_NEAR(result.corners.Corners[k].x, scene.corners[k].x, 20) << "corner " << k;
    EXPECT_NEAR(result.corners.Corners[k].y, scene.corners[k].y, 20) << "corner " << k;
  }
  const cv::Size cut = size_of(out() / "page.jpg");
  ASSERT_GT(cut.area(), 0);
  // The cut may have another scale than the drawn page, so the proportions are compared and not
  // the sizes.
  EXPECT_NEAR(double(cut.width) / cut.height, double(page.image.cols) / page.image.rows, 0.04);
}

// A page whose source was saved but whose processed file the disk will not take is reported as
// a write failure, not as a page the step found nothing in, for a plain conversion and a cut alike.
TEST_F(Capture, AProcessedPageTheDiskCannotTakeIsAWriteFailure) {
  std::mt19937 random(7);
  const jwapp_test::Page page = jwapp_test::render_page({}, random);
  show(jwapp_test::place_page(page.image, jwapp_test::SceneStyle{}, random).picture);
  open();
  // A folder that is not there cannot be written, whoever runs the test.
  const fs::path missing = out() / "missing";
  // Covers both ways through the page step, the conversion and the cut, because each must report
  // the write failure itself.
  for (const int type : {0, 1}) {
    SCOPED_TRACE("process type " + std::to_string(type));
    ASSERT_EQ(engine().TAVO_SetProcessType(type), QC::QC_ERR_NONE);
    const std::string name = "page" + std::to_string(type) + ".jpg";
    ASSERT_EQ(grab((missing / name).u16string(), 1), QC::QC_ERR_NONE);
    // Messages pile up over the loop: type 0 waits for one, type 1 for two. The last one belongs
    // to the current capture.
    const auto results = processed(type + 1);
    const QC_IMAGE_RESULT& result = results.back().results.at(0);
    EXPECT_EQ(result.error, QC::QC_ERR_WRITE_FILE);
    EXPECT_EQ(fs::path(std::u16string(result.path)), missing / name);
    EXPECT_TRUE(fs::exists(setup.folder() / "source" / name)) << "the source was saved";
  }
}

TEST_F(Capture, CropDragCutsTheRectangle) {
  show(quarters_page_mat());
  open();
  ASSERT_EQ(engine().TAVO_SetProcessType(3), QC::QC_ERR_NONE);
  // On the 800 x 600 window a drag from (200, 150) to (600, 300) is half the width and a quarter of the height.
  engine().TAVO_OnLButtonDown(MK_LBUTTON | MK_CONTROL, 200, 150);
  // Both coordinates grow, so this is a drag down and to the right, with Ctrl held through to the
  // release.
  engine().TAVO_OnMouseMove(MK_LBUTTON | MK_CONTROL, 600, 300);
  engine().TAVO_OnLButtonUp(MK_CONTROL, 600, 300);
  ASSERT_EQ(grab(out("crop.jpg")), QC::QC_ERR_NONE);
  processed(1);
  // Half of 1600 is 800 and a quarter of 1200 is 300. The 4 pixels allow for rounding between
  // window and frame.
  const cv::Size cut = size_of(out() / "crop.jpg");
  EXPECT_NEAR(cut.width, 800, 4);
  EXPECT_NEAR(cut.height, 300, 4);
}

TEST_F(Capture, MultiPageModeCapturesEveryCard) {
  cv::Mat bed(1200, 1600, CV_8UC3, cv::Scalar(35, 30, 30));
  // Three light cards on a dark bed, apart from each other and each turned differently, so that
  // they can be found as three pages.
  const cv::RotatedRect cards[] = {
      {{380, 330}, {440, 300}, 6}, {{1150, 350}, {380, 520}, -10}, {{800, 920}, {640, 320}, 3}};
  for (const cv::RotatedRect& card : cards) {
    cv::Point2f corners[4];
    card.points(corners);
    std::vector<cv::Point> polygon(corners, corners + 4);
    cv::fillConvexPoly(bed, polygon, cv::Scalar(230, 235, 238), cv::LINE_AA);
    cv::putText(bed, "card", cv::Point(card.center) - cv::Point(40, 0), cv::FONT_HERSHEY_SIMPLEX, 1.2,
                cv::Scalar(40, 40, 40), 2);
  }
  show(bed);
  open();
  ASSERT_EQ(engine().TAVO_SetProcessType(1), QC::QC_ERR_NONE);
  engine().TAVO_SetMultiPage(1);
  // Pages are found while frames stream in, so the count is polled for up to 100 rounds of two
  // frames. The assertion after the loop catches a count that never settled on three.
  for (int tries = 0; tries < 100; ++tries) {
    wait_for_frames(setup.host(), 2);
    if (engine().detected_page_count() == 3) break;
  }
  ASSERT_EQ(engine().detected_page_count(), 3);
  unsigned pages = 0;
  ASSERT_EQ(grab(out("IMG_1.jpg"), 0, 90, 1, u"", &pages), QC::QC_ERR_NONE);
  EXPECT_EQ(pages, 3u);
  // Each card is its own request, so three messages arrive with one record each, in the order of
  // the numbered files: IMG_1.jpg gives IMG_1_1.jpg to IMG_1_3.jpg.
  const auto results = processed(3);
  for (int i = 1; i <= 3; ++i) {
    const fs::path file = out() / ("IMG_1_" + std::to_string(i) + ".jpg");
    EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(fs::path(std::u16string(results.at(i - 1).results.at(0).path)), file);
  }
}

TEST_F(Capture, Base64CaptureRunsNoPageStepAndNamesNoFile) {
  show(quarters_page_mat());
  open();
  // Asks for a page cut on purpose: the base64 capture has to leave it out, which the empty result
  // folder shows at the end.
  ASSERT_EQ(engine().TAVO_SetProcessType(1), QC::QC_ERR_NONE);
  // The two refused requests send nothing, so the single message awaited below belongs to the
  // third.
  EXPECT_EQ(engine().TAVO_GrabBase64(0, 300, 2, 0, 0, 90), QC::QC_ERR_COLOR_MODE);
  EXPECT_EQ(engine().TAVO_GrabBase64(0, 300, 0, 0, 0, 101), QC::QC_ERR_QUALITY);
  ASSERT_EQ(engine().TAVO_GrabBase64(0, 300, 0, 0, 0, 90), QC::QC_ERR_NONE);
  const auto results = processed(1);
  const QC_IMAGE_RESULT& result = results[0].results.at(0);
  EXPECT_EQ(result.base64, 1);
  EXPECT_EQ(result.error, 0);
  EXPECT_EQ(result.path[0], u'\0');
  EXPECT_EQ(setup.host().count(kImageMessage), 0);
  EXPECT_TRUE(fs::is_empty(setup.folder() / "result"));
}

TEST_F(Capture, SplitSpreadModesSwapTheHalves) {
  std::mt19937 random(11);
  jwapp_test::SpreadStyle style;
  style.frame = cv::Size(1600, 1200);
  show(jwapp_test::render_spread(style, random).picture);
  open();
  ASSERT_EQ(engine().TAVO_SetProcessType(4), QC::QC_ERR_NONE);
  // The mode is changed between captures without waiting for the first to be processed, so each
  // capture has to keep the mode it was made with.
  engine().TAVO_SetPageSplitMode(1);
  ASSERT_EQ(grab(out("first.jpg"), 0, 90, 1, out("second.jpg")), QC::QC_ERR_NONE);
  engine().TAVO_SetPageSplitMode(2);
  ASSERT_EQ(grab(out("first2.jpg"), 0, 90, 1, out("second2.jpg")), QC::QC_ERR_NONE);
  const auto results = processed(2);
  // A split capture sends one message with two records, so two messages stand for four files.
  ASSERT_EQ(results[0].results.size(), 2u);
  EXPECT_EQ(results[0].results[0].error, 0);
  EXPECT_EQ(fs::path(std::u16string(results[0].results[1].path)), out() / "second.jpg");
  EXPECT_EQ(setup.host().count(kImageMessage), 4) << "both sources of each capture are announced";
  const cv::Mat first = cv::imread((out() / "first.jpg").string(), cv::IMREAD_GRAYSCALE);
  // Mode 2 swaps the files, so its second file should show the half that mode 1 put into its
  // first.
  const cv::Mat swapped = cv::imread((out() / "second2.jpg").string(), cv::IMREAD_GRAYSCALE);
  const cv::Mat second = cv::imread((out() / "second.jpg").string(), cv::IMREAD_GRAYSCALE);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  // absdiff needs equal sizes, so this has to stop the test and not just note a failure.
  ASSERT_EQ(first.size(), swapped.size()) << "mode 2 writes to the second file what mode 1 writes to the first";
  cv::Mat diff;
  cv::absdiff(first, swapped, diff);
  // The halves are compared by their mean difference on the 0 to 255 scale, since two separately
  // saved JPEG files need not match pixel for pixel.
  EXPECT_LT(cv::mean(diff)[0], 3);
}

}  // namespace
}  // namespace camvex::testing
