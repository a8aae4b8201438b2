// Flattening curled book pages from their edge curves.
#pragma once

#include <jwapp/jwapp.h>

#include <opencv2/core.hpp>

#include <array>

namespace jwapp {

// Throws Failure(JW_ERR_GEOMETRY) unless every curve has at least 3 control points and
// the edges enclose two pages.
void require_usable_edges(const PageEdgeSet& edges);

struct FlatSpread {
  cv::Mat left, right;
  // Whether each page rose so steeply towards the binding that its edges tell how its columns
  // spread only roughly: unrolled, it is a good part longer than it was seen.
  std::array<bool, 2> steep{};
};

// Which pages the edges unroll to a plausible surface, each on its own; the curves as derived.
std::array<bool, 2> pages_unroll(const cv::Mat& picture, const PageEdgeSet& edges);

// Whether flatten_spread takes the edges: two plausible pages of one book.
bool spread_unrolls(const cv::Mat& picture, const PageEdgeSet& edges);

// Both pages flattened, each at its true width and the spread's flat height.
FlatSpread flatten_spread(const cv::Mat& picture, const PageEdgeSet& edges);

// One page of the spread, as flatten_spread gives it.
cv::Mat flatten_spread_page(const cv::Mat& picture, const PageEdgeSet& edges, bool left);

// Two pages (or their halves) side by side.
cv::Mat join_pages(const cv::Mat& left, const cv::Mat& right);

}  // namespace jwapp
