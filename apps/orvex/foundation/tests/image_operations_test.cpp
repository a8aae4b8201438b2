// Guide lines, tone, sharpening, morphology, rotation, text and plane geometry.
#include "image_operations.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <opencv2/imgproc.hpp>
#include <thread>
#include <vector>

namespace {

// Columns of a one-row band that hold any drawn pixel.
std::vector<int> marked_columns(const cv::Mat& image, int row) {
  // Reads single bytes, so the image must be CV_8UC1. The columns come out in ascending order,
  // which runs_of_marks depends on.
  std::vector<int> columns;
  for (int x = 0; x < image.cols; ++x) {
    if (image.at<uchar>(row, x) != 0) columns.push_back(x);
  }
  return columns;
}

int runs_of_marks(const std::vector<int>& columns) {
  int runs = 0;
  // A run starts at the first column and after each gap: {2, 3, 7} has two runs. Testing i == 0
  // first keeps columns[i - 1] in range.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i == 0 || columns[i] != columns[i - 1] + 1) ++runs;
  }
  return runs;
}

TEST(ImageOperations, DotsEveryThirdStep) {
  cv::Mat image = cv::Mat::zeros(20, 120, CV_8UC1);
  // The spacing is three times the thickness, here 6. The next centre after 96 would be 102, past
  // the line's end at 100.
  DrawDottedLine(image, {0, 10}, {100, 10}, cv::Scalar(255), 2, kLineDotted);
  // Dots of radius 2 centred at 0, 6, ..., 96 cover centre-2 .. centre+2.
  std::vector<int> expected;
  // The dot at 0 loses its left half at the image edge and covers 0 to 2; the last one covers 94
  // to 98.
  for (int centre = 0; centre <= 96; centre += 6) {
    for (int x = std::max(0, centre - 2); x <= centre + 2; ++x) expected.push_back(x);
  }
  EXPECT_EQ(marked_columns(image, 10), expected);

  // A line of no length and a line of no thickness both draw nothing.
  for (const auto& [from, to, thickness] :
       {std::tuple{cv::Point2f(5, 5), cv::Point2f(5, 5), 2}, std::tuple{cv::Point2f(0, 10), cv::Point2f(100, 10), 0}}) {
    cv::Mat blank = cv::Mat::zeros(20, 120, CV_8UC1);
    DrawDottedLine(blank, from, to, cv::Scalar(255), thickness, kLineDotted);
    EXPECT_EQ(cv::countNonZero(blank), 0);
  }
}

TEST(ImageOperations, DashesOfFiveWithGapsOfFive) {
  struct Case {
    float length;
    int dashes;
  };
  // A dash and its gap take 10 pixels, and only whole pairs count: 25 gives 2 dashes although 5
  // pixels remain, 9 gives none and 100 gives 10.
  for (const auto& c : {Case{25, 2}, Case{9, 0}, Case{100, 10}}) {
    cv::Mat image = cv::Mat::zeros(10, 120, CV_8UC1);
    DrawDottedLine(image, {2, 5}, {2 + c.length, 5}, cv::Scalar(255), 1, kLineDashed);
    EXPECT_EQ(runs_of_marks(marked_columns(image, 5)), c.dashes) << c.length;
  }
  cv::Mat image = cv::Mat::zeros(10, 10, CV_8UC1);
  // An unsupported style value draws nothing instead of falling back to a solid line.
  DrawDottedLine(image, {2, 2}, {8, 8}, cv::Scalar(255), 1, 7);
  EXPECT_EQ(cv::countNonZero(image), 0);
}

TEST(ImageOperations, IdentityCasesLeaveThePicture) {
  cv::Mat picture(40, 50, CV_8UC3);
  cv::randu(picture, 0, 255);
  const cv::Mat original = picture.clone();

  // Contrast is a percentage, so 0 and 100 together are the neutral setting.
  AdjustBrightnessContrast(picture, 0, 100);
  EXPECT_EQ(cv::norm(picture, original, cv::NORM_INF), 0);
  cv::Mat brighter = original.clone();
  AdjustBrightnessContrast(brighter, 300, 100);
  // reshape(1) turns the three channels into one, because countNonZero accepts only single-channel
  // input.
  EXPECT_EQ(cv::countNonZero(brighter.reshape(1) != 255), 0) << "saturated";

  cv::Mat sharpened;
  SharpenImage(original, sharpened, 0);
  EXPECT_EQ(cv::norm(sharpened, original, cv::NORM_INF), 0);
  SharpenImage(original, sharpened, 150);
  EXPECT_GT(cv::norm(sharpened, original, cv::NORM_INF), 0);

  cv::Mat eroded;
  // A 1 x 1 kernel sees only the pixel itself.
  DilateOrErode(original, eroded, 1);
  EXPECT_EQ(cv::norm(eroded, original, cv::NORM_INF), 0);
}

TEST(ImageOperations, DilationAndErosionBySize) {
  cv::Mat dot = cv::Mat::zeros(9, 9, CV_8UC1);
  dot.at<uchar>(4, 4) = 255;
  cv::Mat dilated;
  // The sign picks the operation: negative sizes dilate and positive ones erode. One dot under a 3
  // x 3 kernel becomes 9 pixels.
  DilateOrErode(dot, dilated, -3);
  EXPECT_EQ(cv::countNonZero(dilated), 9);
  DilateOrErode(dot, dilated, 0);  // the library's own 3 x 3
  EXPECT_EQ(cv::countNonZero(dilated), 9);
  cv::Mat square = cv::Mat::zeros(9, 9, CV_8UC1);
  square(cv::Rect(2, 2, 5, 5)) = 255;
  cv::Mat eroded;
  DilateOrErode(square, eroded, 3);
  // Eroding by 3 takes one pixel off each side, so the 5 x 5 square shrinks to 3 x 3.
  EXPECT_EQ(cv::countNonZero(eroded), 9);
}

TEST(ImageOperations, RotationKeepsOrGrowsTheCanvas) {
  cv::Mat page(400, 300, CV_8UC3, cv::Scalar(0, 0, 0));
  cv::Mat turned;
  RotateMatByAngle(page, turned, 90, true);
  // The grown canvas is a square with the page's diagonal as its side: the root of 300² + 400² is
  // 500.
  EXPECT_EQ(turned.size(), cv::Size(500, 500));
  // Every source pixel survives: the black area is the whole page turned.
  cv::Mat grey;
  cv::cvtColor(turned, grey, cv::COLOR_BGR2GRAY);
  // The new area is filled with white, so the zero pixels are the page, about 120000 of them. The
  // tolerance of 1400 allows for blended pixels along its edges.
  EXPECT_NEAR(500 * 500 - cv::countNonZero(grey), 300 * 400, 2 * (300 + 400));

  RotateMatByAngle(page, turned, 90, false);
  EXPECT_EQ(turned.size(), cv::Size(300, 400));
  // On the kept 300 x 400 canvas the turned page is 400 wide and 300 high. It covers the middle
  // rows and leaves about 50 white rows at the top and bottom, so the corner is white and the
  // centre black.
  EXPECT_EQ(turned.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(turned.at<cv::Vec3b>(200, 150), cv::Vec3b(0, 0, 0));

  cv::Mat untouched;
  RotateMatByAngle(cv::Mat(), untouched, 30, false);
  EXPECT_TRUE(untouched.empty());
}

TEST(ImageOperations, EmptyImagesAndThinLinesChangeNothing) {
  for (const int style : {kLineSolid, kLineDotted, kLineDashed}) {
    for (const int thickness : {0, -1}) {
      cv::Mat image = cv::Mat::zeros(20, 20, CV_8UC1);
      DrawDottedLine(image, {0, 10}, {19, 10}, cv::Scalar(255), thickness, style);
      EXPECT_EQ(cv::countNonZero(image), 0) << style << " " << thickness;
    }
    // Drawing into an empty image must return without throwing.
    DrawDottedLine(cv::Mat(), {0, 10}, {19, 10}, cv::Scalar(255), 1, style);
  }
  // Starts with content so that the check for emptiness proves the call cleared the output; it is
  // filled again below for the second function.
  cv::Mat target(3, 3, CV_8UC1);
  EXPECT_EQ(SharpenImage(cv::Mat(), target, 50), 0);
  EXPECT_TRUE(target.empty());
  target = cv::Mat(3, 3, CV_8UC1);
  EXPECT_EQ(DilateOrErode(cv::Mat(), target, 3), 0);
  EXPECT_TRUE(target.empty());
  cv::Mat empty;
  EXPECT_EQ(AdjustBrightnessContrast(empty, 10, 120), 0);
}

TEST(ImageOperations, PlaneGeometry) {
  // The 3-4-5 triangle gives an exact result.
  EXPECT_FLOAT_EQ(PointDistance({0, 0}, {3, 4}), 5);
  EXPECT_FLOAT_EQ(PointDistanceInt(1, 1, 4, 5), 5);
  EXPECT_FLOAT_EQ(PointToLineDistance({0, 5}, {-1, 0}, {1, 0}), 5);
  EXPECT_FLOAT_EQ(PointToLineDistance({3, 3}, {0, 0}, {0, 10}), 3);
  // Two equal points define no line, and the result is NaN rather than 0, so callers comparing it
  // with a limit get false.
  EXPECT_TRUE(std::isnan(PointToLineDistance({3, 3}, {1, 1}, {1, 1})));
  EXPECT_FLOAT_EQ(FloatAbs(-2.5f), 2.5f);
}

class TextToMat : public ::testing::Test {
 protected:
  // QGuiApplication keeps using argc and argv after its constructor returns, so they are static. A
  // process may hold only one application object, hence the check for an existing instance.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "orvex_foundation_tests";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance() == nullptr) application_ = new QGuiApplication(argc, argv);
  }
  static inline QGuiApplication* application_ = nullptr;
};

const std::string kTwoLines = "页面 Page\n第二行 Line";

TEST_F(TextToMat, DrawsBlendedTextClippedToTheImage) {
  cv::Mat page(120, 200, CV_8UC3, cv::Scalar(255, 255, 255));
  PutTextToMat(page, kTwoLines, {10, 10}, cv::Scalar(0, 0, 255), 24, "微软雅黑", false, false, 1.0f);
  cv::Mat red_mask;
  // Colours are in BGR order, so this matches pure red only and leaves out the softened edges of
  // the letters.
  cv::inRange(page, cv::Scalar(0, 0, 255), cv::Scalar(0, 0, 255), red_mask);
  EXPECT_GT(cv::countNonZero(red_mask), 30) << "fully covered pixels take the colour exactly";
  // Lies above and to the left of the text's origin at (10, 10), so it must stay white.
  EXPECT_EQ(page.at<cv::Vec3b>(5, 5), cv::Vec3b(255, 255, 255));

  cv::Mat clipped(60, 80, CV_8UC1, cv::Scalar(0));
  PutTextToMat(clipped, kTwoLines, {-20, -20}, cv::Scalar(255), 24, "黑体", false, false, 1.0f);
  EXPECT_GT(cv::countNonZero(clipped), 0);
  cv::Mat outside(60, 80, CV_8UC1, cv::Scalar(0));
  // x = 81 is just past the 80-pixel width. The three calls share one picture, so a single count
  // checks all of them.
  PutTextToMat(outside, kTwoLines, {81, 0}, cv::Scalar(255), 24, "黑体", false, false, 1.0f);
  PutTextToMat(outside, kTwoLines, {-2000, -2000}, cv::Scalar(255), 24, "MS Gothic", true, true, 1.0f);
  PutTextToMat(outside, "", {0, 0}, cv::Scalar(255), 24, "MS Gothic", false, false, 1.0f);
  EXPECT_EQ(cv::countNonZero(outside), 0);
}

TEST_F(TextToMat, DrawsOnWorkerThreads) {
  // The vector copies only the Mat header, so all four pages share one buffer until each is cloned
  // in the loop.
  std::vector<cv::Mat> pages(4, cv::Mat(60, 200, CV_8UC1, cv::Scalar(0)));
  std::vector<std::thread> workers;
  for (auto& page : pages) {
    page = page.clone();
    // The captured reference is to the vector's element, so pages must not be resized before the
    // joins.
    workers.emplace_back([&page] {
      PutTextToMat(page, kTwoLines, {0, 0}, cv::Scalar(255), 20, "微软雅黑", false, false, 1.0f);
    });
  }
  for (auto& worker : workers) worker.join();
  // Equal pages show that drawing in parallel did not change the result.
  for (const auto& page : pages) EXPECT_EQ(cv::norm(page, pages.front(), cv::NORM_INF), 0);
  EXPECT_GT(cv::countNonZero(pages.front()), 0);
}

TEST_F(TextToMat, OpacityZeroKeepsThePicture) {
  cv::Mat page(80, 160, CV_8UC3);
  cv::randu(page, 0, 255);
  const cv::Mat original = page.clone();
  // With opacity 0 even the pixels under the letters must keep their exact values.
  PutTextToMat(page, kTwoLines, {0, 0}, cv::Scalar(0, 0, 255), 30, "微软雅黑", false, false, 0.0f);
  EXPECT_EQ(cv::norm(page, original, cv::NORM_INF), 0);
}

TEST_F(TextToMat, LongTextAndFaceAreCut) {
  cv::Mat page(40, 40, CV_8UC1, cv::Scalar(0));
  // Text of 10000 characters and a face name of 300 must neither throw nor keep the visible part
  // from being drawn.
  PutTextToMat(page, std::string(10000, 'x'), {0, 0}, cv::Scalar(255), 12, std::string(300, 'f'), false, false, 1.0f);
  EXPECT_GT(cv::countNonZero(page), 0);
}

TEST_F(TextToMat, RefusesImagesItCannotBlend) {
  cv::Mat empty;
  cv::Mat four(10, 10, CV_8UC4);
  // The empty image breaks the first half of the condition and the four-channel one the second.
  for (cv::Mat* image : {&empty, &four}) {
    try {
      PutTextToMat(*image, "x", {0, 0}, cv::Scalar(255), 12, "黑体", false, false, 1.0f);
      ADD_FAILURE() << "no error for " << image->channels() << " channels";
    } catch (const cv::Exception& error) {
      // OpenCV puts the asserted expression into the message, so rewording that condition in the
      // drawing code breaks this comparison.
      EXPECT_NE(std::string(error.what()).find("dst.data != 0 && (dst.channels() == 1 || dst.channels() == 3)"),
                std::string::npos);
    }
  }
}

TEST_F(TextToMat, TextSizeOfThePaintersFont) {
  QImage canvas(10, 10, QImage::Format_RGB32);
  QPainter painter(&canvas);
  QFont font = painter.font();
  // A pixel size, unlike a point size, does not depend on the screen's resolution.
  font.setPixelSize(20);
  painter.setFont(font);
  int width = 0;
  int height = 0;
  GetTextSize(painter, "Page", &width, &height);
  EXPECT_GT(width, 20);
  EXPECT_GE(height, 20);
  // Either output pointer may be null.
  GetTextSize(painter, "Page", nullptr, nullptr);
}

}  // namespace
