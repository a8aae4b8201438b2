// The paper light's estimate takes its 5 x 5 median from our own filter: it must give
// cv::medianBlur's bytes at every size, the edges, the register tails and ties included.
#include "median_blur.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <string>

namespace {

cv::Mat random_picture(cv::Size size, int type, int from, int to, unsigned seed) {
  cv::Mat picture(size, type);
  cv::theRNG().state = seed;
  cv::randu(picture, from, to);
  return picture;
}

// Widths and heights below, at and past the 5 x 5 block and a register of 32 bytes; values
// spread wide, and crowded into few so that most blocks hold ties.
TEST(MedianBlur, EverySizeAsOpenCVsMedianBlur) {
  for (int channels : {1, 3})
    for (int width : {1, 2, 3, 5, 10, 11, 31, 32, 33, 65, 174})
      for (int height : {1, 2, 4, 5, 9, 40})
        for (int spread : {256, 4}) {
          SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", channels " +
                       std::to_string(channels) + ", values " + std::to_string(spread));
          const cv::Mat picture =
              random_picture({width, height}, CV_8UC(channels), 100, 100 + spread, unsigned(width * height + spread));
          cv::Mat expected;
          cv::medianBlur(picture, expected, 5);
          EXPECT_EQ(cv::norm(jwapp::median_of_5x5(picture), expected, cv::NORM_INF), 0);
        }
}

}  // namespace
