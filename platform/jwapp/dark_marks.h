// Marks darker than the paper around them, as cv::adaptiveThreshold finds them.
#pragma once

#include <opencv2/core.hpp>

namespace jwapp {

// 255 where a pixel of the 8-bit grey picture lies darker (or more) levels below the mean of
// the block x block square around it (the picture's border rows and columns repeated beyond
// it), 0 elsewhere: the bytes of cv::adaptiveThreshold(gray, marks, 255, ADAPTIVE_THRESH_MEAN_C,
// THRESH_BINARY_INV, block, darker) for an odd block above 1. Rows run in parallel.
cv::Mat dark_marks(const cv::Mat& gray, int block, int darker = 15);

}  // namespace jwapp
