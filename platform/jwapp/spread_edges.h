// The outline of an open book: outer edges, gutter and the four curved page edges.
#pragma once

#include <jwapp/jwapp.h>

#include <opencv2/core.hpp>

#include <optional>

namespace jwapp {

// The spread's outline in picture pixels; nullopt when no book is seen. Reduced, when given,
// is a working copy of the picture for a larger side to start from.
std::optional<PageEdgeSet> find_spread_edges(const cv::Mat& picture, const cv::Mat& reduced = {});

// The working copy find_spread_edges looks for the book in, made from reduced as it makes it:
// given to it, and to searches at a smaller side, the halvings to it are made once.
cv::Mat book_working_copy(const cv::Mat& picture, const cv::Mat& reduced = {});

// Edges that unroll to two plausible pages: the found ones, or where a page edge was traced
// into the print or mirrored from one that was (a book the frame cuts), the page it spoils
// taken between straight edges from its corners to the gutter's ends, which the outline
// places well, and failing that both pages so. Flattened between them a page keeps its print
// for the text checks to level, where the curves as found lose it. Nullopt when neither unrolls.
std::optional<PageEdgeSet> unrolling_edges(const cv::Mat& picture, const PageEdgeSet& found);

// Fills CurvePts and CurveCnt from the control points.
void derive_curve(EdgeCurve& curve);

}  // namespace jwapp
