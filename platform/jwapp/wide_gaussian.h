// OpenCV's Gaussian blur of 8-bit pictures, the same bytes in far fewer steps for wide kernels.
#pragma once

#include <opencv2/core.hpp>

namespace jwapp {

// cv::GaussianBlur(gray, out, {0, 0}, sigma) of a one-channel 8-bit picture.
cv::Mat gaussian_blur(const cv::Mat& gray, double sigma);

}  // namespace jwapp
