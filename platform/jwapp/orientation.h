// Turning a page upright by its text lines.
#pragma once

#include <opencv2/core.hpp>

namespace jwapp {

// Turns the page a quarter when its lines of print run vertically; otherwise unchanged.
cv::Mat turn_upright(const cv::Mat& page);

}  // namespace jwapp
