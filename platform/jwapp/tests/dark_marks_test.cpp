// The library finds print and the page's upright turn by marks darker than the mean around
// them; its own pass must give cv::adaptiveThreshold's bytes, since the print found and the
// turn taken follow from every one of them.
#include "dark_marks.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <string>

namespace {

cv::Mat adaptive_marks(const cv::Mat& gray, int block, int darker) {
  cv::Mat marks;
  cv::adaptiveThreshold(gray, marks, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, block, darker);
  return marks;
}

// Print-like strokes on paper with light falling off across it, and plain noise, whose means
// land on every value; pictures smaller than the block, blocks from the smallest to past
// the largest the library asks for, and the depths below the mean it asks for.
TEST(DarkMarks, AsOpenCVsAdaptiveThreshold) {
  for (cv::Size size : {cv::Size(1, 1), cv::Size(7, 3), cv::Size(40, 230), cv::Size(333, 97)})
    for (bool noise : {false, true}) {
      cv::Mat gray(size, CV_8U);
      cv::theRNG().state = unsigned(size.area());
      if (noise) {
        cv::randu(gray, 0, 256);
      } else {
        for (int y = 0; y < size.height; ++y) gray.row(y).setTo(200 - 60 * y / size.height);
        for (int y = 2; y < size.height; y += 9) cv::line(gray, {1, y}, {size.width - 2, y + 2}, 60, 2);
        cv::GaussianBlur(gray, gray, {3, 3}, 0);
      }
      for (int block : {3, 19, 25, 83, 125, 127, 151})
        for (int darker : {15, 20}) {
          SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) +
                       (noise ? " noise" : " print") + ", block " + std::to_string(block) + ", darker by " +
                       std::to_string(darker));
          EXPECT_EQ(cv::norm(jwapp::dark_marks(gray, block, darker), adaptive_marks(gray, block, darker), cv::NORM_INF),
                    0);
        }
    }
}

}  // namespace
