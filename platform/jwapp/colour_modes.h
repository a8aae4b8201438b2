// The colour modes of the parameter block applied to a cut page.
#pragma once

#include <jwapp/jwapp.h>

#include <opencv2/core.hpp>

namespace jwapp {

// Returns a BGR page for colour, seal and unchanged, a one-channel page for gray,
// shading and black and white. Auto picks colour, shading or black and white.
cv::Mat apply_colour_mode(const cv::Mat& page, const IMG_PROCESS_PARAM& param);

struct PaperLight;
// The same with the page's paper light already estimated.
cv::Mat apply_colour_mode(const cv::Mat& page, const IMG_PROCESS_PARAM& param, const PaperLight& light);

}  // namespace jwapp
