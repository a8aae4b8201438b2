// The bed's colour distance reads L*a*b* bytes made by the library's own steps in place of
// OpenCV's conversion: they must be OpenCV's bytes for every colour, in the vector path and its
// row tails alike, or paper masks would change with the processor.
#include "lab_colour.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <string>

namespace {

cv::Mat opencv_lab(const cv::Mat& bgr) {
  cv::Mat lab;
  cv::cvtColor(bgr, lab, cv::COLOR_BGR2Lab);
  return lab;
}

// All 2^24 colours in rows of a width that leaves a tail after the blocks of eight.
TEST(LabColour, EveryColourAsOpenCVs) {
  constexpr int kWidth = 4099;
  const int colours = 1 << 24;
  cv::Mat bgr((colours + kWidth - 1) / kWidth, kWidth, CV_8UC3, cv::Scalar::all(0));
  for (int i = 0; i < colours; ++i)
    bgr.at<cv::Vec3b>(i / kWidth, i % kWidth) = {uchar(i), uchar(i >> 8), uchar(i >> 16)};
  EXPECT_EQ(cv::norm(jwapp::lab_of(bgr), opencv_lab(bgr), cv::NORM_INF), 0);
}

// Widths below, at and past a block, and a picture that is a part of a wider one.
TEST(LabColour, EveryWidthAndPartsOfPictures) {
  cv::Mat wide(9, 300, CV_8UC3);
  cv::theRNG().state = 11;
  cv::randu(wide, 0, 256);
  for (int width : {1, 7, 8, 9, 10, 11, 12, 16, 17, 299}) {
    SCOPED_TRACE("width " + std::to_string(width));
    const cv::Mat part = wide(cv::Rect(1, 1, width, 7));
    EXPECT_EQ(cv::norm(jwapp::lab_of(part), opencv_lab(part), cv::NORM_INF), 0);
  }
}

}  // namespace
