// The outline of an open book: outer edges, gutter and the four curved page edges.
#pragma once

#include <jwapp/jwapp.h>

#include <opencv2/core.hpp>

#include <optional>

namespace jwapp {

// The spread's outline in picture pixels; nullopt when no book is seen. Reduced, when given,
// is a working copy of the picture for a larger side to start from.
std::optional<PageEdgeSet> find_spread_edges(const cv::Mat& picture, const cv::Mat& reduced = {});

// Fills CurvePts and CurveCnt from the control points.
void derive_curve(EdgeCurve& curve);

}  // namespace jwapp
