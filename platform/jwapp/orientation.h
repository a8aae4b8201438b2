// Turning a page upright by its text lines.
#pragma once

#include <opencv2/core.hpp>

#include <optional>

namespace jwapp {

// The turn (a cv::RotateFlags value) that sets the page's lines of print across and, for
// Latin print, right side up; nullopt when the page is upright or its orientation unclear.
std::optional<int> upright_turn(const cv::Mat& page);

}  // namespace jwapp
