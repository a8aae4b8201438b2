// The page library labels a mask's parts itself, faster than OpenCV on sparse text masks; its
// labels, boxes and centres must be OpenCV's, since every later step numbers parts by them.
#include "components.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>
#include <string>

namespace {

cv::Mat random_mask(cv::Size size, double density, unsigned seed) {
  std::mt19937 random(seed);
  std::bernoulli_distribution set(density);
  cv::Mat mask(size, CV_8U);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) mask.at<uchar>(y, x) = set(random) ? uchar(1 + random() % 255) : 0;
  return mask;
}

void expect_as_opencv(const cv::Mat& mask, const std::string& what) {
  SCOPED_TRACE(what);
  cv::Mat want_labels, want_stats, want_centroids;
  const int want = cv::connectedComponentsWithStats(mask, want_labels, want_stats, want_centroids, 8, CV_32S);

  cv::Mat labels, stats, centroids;
  ASSERT_EQ(jwapp::label_parts(mask, labels), want);
  EXPECT_EQ(cv::countNonZero(labels != want_labels), 0);
  ASSERT_EQ(jwapp::label_parts(mask, labels, stats, centroids), want);
  EXPECT_EQ(cv::countNonZero(labels != want_labels), 0);
  cv::Mat measured_stats, measured_centroids;
  ASSERT_EQ(jwapp::measure_parts(mask, measured_stats, measured_centroids), want);
  ASSERT_EQ(stats.rows, want);
  ASSERT_EQ(measured_centroids.rows, want);
  if (want == 1) return;  // the background alone
  for (const cv::Mat* got : {&stats, &measured_stats}) {
    // OpenCV's background row holds the background's box; ours is left zero.
    EXPECT_EQ(cv::countNonZero(got->rowRange(1, want) != want_stats.rowRange(1, want)), 0);
  }
  for (const cv::Mat* got : {&centroids, &measured_centroids})
    EXPECT_LE(cv::norm(got->rowRange(1, want), want_centroids.rowRange(1, want), cv::NORM_INF), 1e-9);
}

TEST(MaskParts, RandomMasksAsOpenCV) {
  // Widths about the 64-pixel steps the runs are found in, and text-like to solid densities.
  const cv::Size sizes[] = {{1, 1}, {1, 97}, {200, 1}, {63, 40}, {64, 64}, {65, 33}, {129, 71}, {517, 301}};
  const double densities[] = {0.0, 0.02, 0.3, 0.5, 0.7, 1.0};
  unsigned seed = 1;
  for (cv::Size size : sizes)
    for (double density : densities)
      expect_as_opencv(
          random_mask(size, density, seed++),
          std::to_string(size.width) + "x" + std::to_string(size.height) + " at " + std::to_string(density));
}

TEST(MaskParts, CornerJoinsBlocksAndPartsOfLargerPictures) {
  cv::Mat checker(37, 70, CV_8U);
  for (int y = 0; y < checker.rows; ++y)
    for (int x = 0; x < checker.cols; ++x) checker.at<uchar>(y, x) = (x + y) % 2 ? 255 : 0;
  expect_as_opencv(checker, "checkerboard: one part joined at corners");

  cv::Mat stripes = cv::Mat::zeros(50, 130, CV_8U);
  for (int x = 0; x < stripes.cols; x += 2) stripes.col(x).setTo(255);
  expect_as_opencv(stripes, "columns apart by one pixel");

  // A nested ring: its inner part starts in a later block than the ring around it.
  cv::Mat rings = cv::Mat::zeros(90, 150, CV_8U);
  cv::rectangle(rings, {10, 10}, {140, 80}, 255, 3);
  cv::rectangle(rings, {30, 25}, {120, 65}, 255, 1);
  cv::circle(rings, {75, 45}, 9, 255, cv::FILLED);
  expect_as_opencv(rings, "nested rings");

  const cv::Mat wide = random_mask({300, 120}, 0.4, 99);
  expect_as_opencv(wide(cv::Rect(17, 9, 131, 77)), "a part of a larger picture");
}

}  // namespace
