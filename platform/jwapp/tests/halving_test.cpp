// Halving is the first step of every working copy and runs while a JPEG is decoded; its vector
// paths take blocks of pixels with tails of their own, and must give cv::resize's INTER_AREA
// bytes at every width, since every later step measures the copy.
#include "halving.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>
#include <string>

namespace {

cv::Mat random_picture(cv::Size size, int type, unsigned seed) {
  cv::Mat picture(size, type);
  cv::theRNG().state = seed;
  cv::randu(picture, 0, 256);
  return picture;
}

cv::Mat area_halved(const cv::Mat& picture) {
  cv::Mat half;
  cv::resize(picture(cv::Rect(0, 0, picture.cols / 2 * 2, picture.rows / 2 * 2)), half,
             {picture.cols / 2, picture.rows / 2}, 0, 0, cv::INTER_AREA);
  return half;
}

// Widths below, at and past the blocks of 8, 16 and 32 pixels of the half, odd ones included.
TEST(Halving, EveryWidthAsOpenCVsAreaResize) {
  for (int channels : {1, 3})
    for (int width : {2, 3, 17, 31, 32, 33, 63, 64, 65, 84, 85, 86, 87, 127, 128, 129, 130, 255, 256, 257, 3264}) {
      SCOPED_TRACE("width " + std::to_string(width) + ", channels " + std::to_string(channels));
      const cv::Mat picture = random_picture({width, 7}, CV_8UC(channels), unsigned(width * channels));
      EXPECT_EQ(cv::norm(jwapp::halved(picture), area_halved(picture), cv::NORM_INF), 0);
    }
}

// The decoder halves its rows one pair at a time into a row of the half it holds.
TEST(Halving, RowPairsAsTheWholePicture) {
  const cv::Mat picture = random_picture({1001, 2}, CV_8UC3, 5);
  cv::Mat row(1, 500, CV_8UC3, cv::Scalar::all(0));
  jwapp::halve_rows(picture.ptr<uchar>(0), picture.ptr<uchar>(1), row.ptr<uchar>(), row.cols, 3);
  EXPECT_EQ(cv::norm(row, area_halved(picture), cv::NORM_INF), 0);
}

// The upright turn reads the page's grey halved, made band by band without the whole grey.
TEST(Halving, GreyAsTheGreyPictureHalved) {
  for (cv::Size size : {cv::Size(2, 2), cv::Size(101, 31), cv::Size(300, 32), cv::Size(257, 33), cv::Size(640, 97)}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    const cv::Mat picture = random_picture(size, CV_8UC3, unsigned(size.area()));
    cv::Mat gray;
    cv::cvtColor(picture, gray, cv::COLOR_BGR2GRAY);
    EXPECT_EQ(cv::norm(jwapp::halved_gray(picture), area_halved(gray), cv::NORM_INF), 0);
  }
}

// A spread flattened as one picture is finished by its pages' halves side by side: the half of
// the joined picture only where the left page's width is even, as the pairs of columns then
// never straddle the join.
TEST(Halving, PagesSideBySideAsTheirHalvesWhereTheLeftIsEven) {
  for (int left_width : {2, 64, 65, 101, 1544, 1545}) {
    SCOPED_TRACE("left page " + std::to_string(left_width) + " wide");
    const cv::Mat left = random_picture({left_width, 9}, CV_8UC3, unsigned(left_width));
    const cv::Mat right = random_picture({76, 9}, CV_8UC3, unsigned(left_width + 1));
    cv::Mat joined, halves_joined;
    cv::hconcat(left, right, joined);
    cv::hconcat(jwapp::halved(left), jwapp::halved(right), halves_joined);
    const cv::Mat half = jwapp::halved(joined);
    const bool same = half.size() == halves_joined.size() && cv::norm(half, halves_joined, cv::NORM_INF) == 0;
    EXPECT_EQ(same, left_width % 2 == 0);
  }
}

}  // namespace
