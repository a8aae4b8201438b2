// The view's picture edits by table: crop, any-angle turns, property adjustment, whitening.
#include "imageviews/image_edits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <opencv2/imgproc.hpp>

namespace {

// White picture with a black dot near the middle of its right edge.
cv::Mat picture_with_dot(int width = 200, int height = 100) {
  // In the default size the dot's centre is (188, 50), far enough from the picture's centre for
  // its direction to show a turn.
  cv::Mat picture(height, width, CV_8UC3, cv::Scalar(255, 255, 255));
  cv::circle(picture, {width - 12, height / 2}, 4, cv::Scalar(0, 0, 0), cv::FILLED);
  return picture;
}

// The dot's direction from the picture's centre, degrees, counter-clockwise on screen.
double dot_angle(const cv::Mat& picture) {
  cv::Mat grey, dark;
  cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
  // Pixels of grey 100 or darker count as the dot. The corners a turn uncovers must therefore be
  // filled light, or they would pull the centroid away.
  cv::threshold(grey, dark, 100, 255, cv::THRESH_BINARY_INV);
  const cv::Moments m = cv::moments(dark, true);
  const double x = m.m10 / m.m00 - (picture.cols - 1) / 2.0;
  const double y = m.m01 / m.m00 - (picture.rows - 1) / 2.0;
  // Rows grow downward, so y is negated to make counter-clockwise positive.
  return std::atan2(-y, x) * 180.0 / std::numbers::pi;
}

TEST(ImageEdits, CropWithAndWithoutWhiteCanvas) {
  cv::Mat picture(60, 80, CV_8UC3, cv::Scalar(10, 20, 30));
  const cv::Mat alone = CropImage(picture, cv::Rect(10, 5, 30, 20), false);
  EXPECT_EQ(alone.size(), cv::Size(30, 20));
  EXPECT_EQ(alone.at<cv::Vec3b>(0, 0), cv::Vec3b(10, 20, 30));
  // On the canvas the crop keeps its place, columns 10 to 39 and rows 5 to 24. Since at() takes
  // the row first, (10, 20) lies inside it and (2, 2) outside.
  const cv::Mat canvas = CropImage(picture, cv::Rect(10, 5, 30, 20), true);
  EXPECT_EQ(canvas.size(), picture.size());
  EXPECT_EQ(canvas.at<cv::Vec3b>(10, 20), cv::Vec3b(10, 20, 30));
  EXPECT_EQ(canvas.at<cv::Vec3b>(2, 2), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(canvas.at<cv::Vec3b>(50, 70), cv::Vec3b(255, 255, 255));
  EXPECT_TRUE(CropImage(picture, cv::Rect(10, 5, 0, 20), false).empty());
  EXPECT_TRUE(CropImage(picture, cv::Rect(90, 5, 10, 20), false).empty()) << "outside the picture";
  // Columns 70 to 99 meet a width of 80, and rows 50 to 79 a height of 60, which leaves 10 x 10.
  EXPECT_EQ(CropImage(picture, cv::Rect(70, 50, 30, 30), false).size(), cv::Size(10, 10)) << "clipped";
}

TEST(ImageEdits, AnyAngleTurnsByTable) {
  const cv::Mat base = picture_with_dot();
  struct Case {
    int degrees;
    double turn;  // counter-clockwise on screen
  };
  // Positive degrees turn clockwise, so 30 brings the dot to -30. The row for 120 expects -60, not
  // -120, so a change to plain clockwise turning past 90 degrees would fail here.
  const Case cases[] = {{0, 0}, {30, -30}, {-30, 30}, {120, -60}, {90, -90}};
  for (const auto& c : cases) {
    const cv::Mat turned = RotateImageAnyAngle(base, c.degrees);
    // The dot sits half a pixel below the centre line, so the base itself already reads about -0.3
    // degrees; the tolerance has to cover that.
    EXPECT_NEAR(dot_angle(turned), c.turn, 1.5) << c.degrees;
  }
  EXPECT_EQ(RotateImageAnyAngle(base, 0).size(), cv::Size(201, 101));
  const cv::Mat once = RotateImageAnyAngle(base, 30);
  const cv::Mat twice = RotateImageAnyAngle(base, 30);
  EXPECT_EQ(cv::norm(once, twice, cv::NORM_INF), 0) << "always from the base: 30 twice is 30";
  const double d = 30 * std::numbers::pi / 180;
  // For 30 degrees, 50 + 173.2 + 1 is cut to 224 columns, and 86.6 + 100 + 1 to 187 rows. The
  // added 1 is also why a zero turn gives 201 x 101.
  EXPECT_EQ(once.cols, static_cast<int>(100 * std::sin(d) + 200 * std::cos(d) + 1.0));
  EXPECT_EQ(once.rows, static_cast<int>(100 * std::cos(d) + 200 * std::sin(d) + 1.0));
}

TEST(ImageEdits, NeutralAdjustmentGivesTheBaseAndOrdersDiffer) {
  cv::Mat base(40, 40, CV_8UC3, cv::Scalar(200, 200, 200));
  cv::rectangle(base, cv::Rect(15, 15, 10, 10), cv::Scalar(40, 40, 40), cv::FILLED);
  for (int order : {1, 2, 3}) EXPECT_EQ(cv::norm(AdjustImageProperties(base, 0, 100, 0, order), base, cv::NORM_INF), 0);

  const cv::Mat contrast_then_weight = AdjustImageProperties(base, 2, 120, 0, 1);
  EXPECT_EQ(contrast_then_weight.at<cv::Vec3b>(2, 2)[0], 240) << "200 x 120 / 100";
  // The block starts at row 15, so this pixel was paper at 200 and now holds the block's value, 40
  // x 120 / 100 = 48.
  EXPECT_EQ(contrast_then_weight.at<cv::Vec3b>(14, 20)[0], 48) << "the dark stroke grew by a pixel";
  EXPECT_EQ(cv::norm(AdjustImageProperties(base, 2, 120, 0, 7), base, cv::NORM_INF), 0) << "unknown order";

  const cv::Mat grey(10, 10, CV_8UC1, cv::Scalar(90));
  const cv::Mat adjusted = AdjustImageProperties(grey, 0, 100, 0, 1);
  EXPECT_EQ(adjusted.channels(), 3);
  EXPECT_EQ(adjusted.at<cv::Vec3b>(5, 5), cv::Vec3b(90, 90, 90));
}

TEST(ImageEdits, WhiteningCoversTheWholeRegion) {
  cv::Mat picture(50, 50, CV_8UC3, cv::Scalar(0, 0, 0));
  WhitenRegion(picture, cv::Rect(10, 10, 20, 20));
  EXPECT_EQ(picture.at<cv::Vec3b>(29, 29), cv::Vec3b(255, 255, 255)) << "to the last row and column";
  EXPECT_EQ(picture.at<cv::Vec3b>(30, 30), cv::Vec3b(0, 0, 0));
  // This region runs 15 pixels past the picture on both axes; the part inside, 45 to 49, must
  // still turn white.
  WhitenRegion(picture, cv::Rect(45, 45, 20, 20));
  EXPECT_EQ(picture.at<cv::Vec3b>(49, 49), cv::Vec3b(255, 255, 255));
}

}  // namespace
