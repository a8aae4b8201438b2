// The colour the paper would have without print: a smooth estimate that carries the
// uneven light of the camera, used to whiten pages and to fill removed parts.
#pragma once

#include <opencv2/core.hpp>

namespace jwapp {

// The estimate is kept small; it is smooth, so interpolating it is exact enough.
struct PaperLight {
  cv::Mat small;  // BGR
  cv::Size page;
};

// Half, when given, is the page halved (halving.h): the halving is not made again.
PaperLight estimate_paper(const cv::Mat& page, const cv::Mat& half = {});

// The estimate at full size, BGR, of the whole page or of one region of it.
cv::Mat paper_background(const PaperLight& light);
cv::Mat paper_background(const PaperLight& light, const cv::Rect& region);
cv::Mat paper_background(const cv::Mat& page);

// The pixels of a BGR page under blank (8-bit, nonzero) set to the median colour of the
// others, which on a page are mostly paper: what a page shows where its source held none of it.
void fill_with_paper(cv::Mat& page, const cv::Mat& blank);

// The curve that leaves values as they are.
cv::Mat identity_curve();

// The page divided by its paper light (paper becomes white, print keeps its colour), each
// value then mapped through the 256-entry curve; gray gives a one-channel page.
cv::Mat flatten_light(const cv::Mat& page, const PaperLight& light, const cv::Mat& curve, bool gray);

}  // namespace jwapp
