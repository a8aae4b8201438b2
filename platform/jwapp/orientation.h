// Turning a page upright by its text lines.
#pragma once

#include <opencv2/core.hpp>

namespace jwapp {

// Turns the page so that its lines of print run across and, for Latin print, right side
// up; a page whose orientation is unclear stays as it is.
cv::Mat turn_upright(const cv::Mat& page);

}  // namespace jwapp
