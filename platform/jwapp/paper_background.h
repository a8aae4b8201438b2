// The colour the paper would have without print: a smooth estimate per pixel that carries
// the uneven light of the camera, used to whiten pages and to fill removed parts.
#pragma once

#include <opencv2/core.hpp>

namespace jwapp {

// BGR, same size as the page.
cv::Mat paper_background(const cv::Mat& page);

// The page divided by its background: paper becomes white, print keeps its colour.
cv::Mat flatten_light(const cv::Mat& page, const cv::Mat& background);

}  // namespace jwapp
