// Repairs of a finished page: pen handwriting removed, punch holes filled.
#pragma once

#include <opencv2/core.hpp>

namespace jwapp {

// Coloured pen strokes (blue, red, green ink) painted as paper; neutral print stays.
// With white_background the paper itself becomes white.
cv::Mat erase_handwriting(const cv::Mat& page, bool white_background);

// Round holes in the margins with a radius between the two bounds (pixels), painted as paper.
cv::Mat fill_holes_in_margins(const cv::Mat& page, int min_radius, int max_radius);

}  // namespace jwapp
