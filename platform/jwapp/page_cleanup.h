// Clean-up of a cut page before its colour mode: fingers at the margins, rounded card
// corners, dark borders and bed showing inside the page, painted as the surrounding paper.
#pragma once

#include <jwapp/jwapp.h>

#include <opencv2/core.hpp>

namespace jwapp {

// Everything the parameter block asks for, then the colour mode.
cv::Mat finish_page(const cv::Mat& page, const IMG_PROCESS_PARAM& param);

// Skin-coloured (or, for gloves, any large foreign) regions that touch the page's side or
// bottom edge, painted with the paper colour.
cv::Mat remove_fingers(const cv::Mat& page, const cv::Mat& background, bool gloves);

// Regions unlike paper that touch the border and reach at most depth (a share of the
// shorter side) into the page, painted with the paper colour.
cv::Mat fill_border_regions(const cv::Mat& page, const cv::Mat& background, double depth);

// The four corner squares: whatever is not paper and touches the corner becomes white.
cv::Mat whiten_corners(const cv::Mat& page, const cv::Mat& background);

}  // namespace jwapp
