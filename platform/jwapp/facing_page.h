// A book page photographed with the page facing it beside it, which the frame cuts, so that no
// outline of the whole book is seen: on which side of the page that page lies, and what the
// picture shows of it.
#pragma once

#include "quad.h"
#include "text_line_model.h"

#include <opencv2/core.hpp>

#include <optional>

namespace jwapp {

// Whether the facing page lies left of a page's outline (picture pixels, clockwise from the
// top-left), by the print the picture shows beyond one of its sides, out to the frame; nullopt
// when neither side shows clearly more than the other (a sheet on its own shows none). Reduced
// is a working copy of the picture at the given scale, letter the print's letter height in
// picture pixels.
std::optional<bool> facing_page_left(const cv::Mat& reduced, double scale, const Quad& outline, double letter);

// Whether the facing page lies beyond the left side of the frame, which cuts the page at its
// gutter: down the page its lines start (or end) within a margin's width of the frame on that
// side, while on the other the page's outer margin and the desk beyond it lie well inside the
// frame; nullopt when neither side is so near the frame or both are. Lines as the text's glance
// found them in a picture that wide.
std::optional<bool> facing_page_beyond_frame(const PrintedText& text, int picture_width);

// What the picture shows beside the page on that side: the rows the page spans, from its side
// out to the frame.
cv::Mat beside_page(const cv::Mat& picture, const Quad& outline, bool left);

}  // namespace jwapp
