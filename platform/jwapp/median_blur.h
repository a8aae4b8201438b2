// The median of each 5 x 5 block of an 8-bit picture, as cv::medianBlur gives it.
#pragma once

#include <opencv2/core.hpp>

namespace jwapp {

// cv::medianBlur(picture, out, 5) byte for byte (edges replicated), any number of channels;
// rows of AVX-512 or AVX2 registers where they run: OpenCV's filter takes a millisecond on a 320-pixel page.
cv::Mat median_of_5x5(const cv::Mat& picture);

}  // namespace jwapp
