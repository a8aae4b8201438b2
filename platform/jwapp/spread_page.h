// One page of an open book for the single-page cut: the page that fills most of the picture,
// flattened by the book's edges as the split flattens it, never both pages across the gutter.
// Its text lines are levelled after (level_text_lines), as the split's are.
#pragma once

#include "quad.h"
#include "spread_edges.h"
#include "text_line_model.h"

#include <opencv2/core.hpp>

#include <optional>

namespace jwapp {

struct SpreadPage {
  cv::Mat page;
  Quad outline;  // outer corners and gutter ends in the picture, clockwise from the top-left
};

// The side of the gutter of the page that fills most of the picture; nullopt when the picture
// holds no book (edges, as find_spread_edges found them, are nullopt), or one page whose lines
// (seen at a glance, when given) run across what looks like a gutter.
std::optional<PageSide> side_of_spread(cv::Size picture, const std::optional<PageEdgeSet>& edges,
                                       const std::optional<PrintedText>& glance);

// That page flattened by the book's edges; nullopt when the edges give no plausible page.
std::optional<SpreadPage> page_of_spread(const cv::Mat& picture, const PageEdgeSet& edges, const PageSide& side);

// An outline's left or right side as x = a + b y, in the outline's pixels.
cv::Vec2d page_side(const Quad& outline, bool left);

// Whether an outline takes in paper on both sides of the gutter: it is not one page of the book.
bool crosses_gutter(const Quad& outline, const PageSide& side);

// The outline cut at the gutter: its corners beyond it moved back along its top and bottom sides.
Quad cut_at_gutter(const Quad& outline, const PageSide& side);

}  // namespace jwapp
