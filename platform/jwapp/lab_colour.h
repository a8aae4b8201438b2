// 8-bit BGR pictures in CIE L*a*b*, the bytes of OpenCV's conversion in fewer steps.
#pragma once

#include <opencv2/core.hpp>

namespace jwapp {

// cv::cvtColor(bgr, lab, cv::COLOR_BGR2Lab) of an 8-bit BGR picture; rows run in parallel.
cv::Mat lab_of(const cv::Mat& bgr);

}  // namespace jwapp
