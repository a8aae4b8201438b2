// Flattening a curled page from its text: the lines of print are straight and level on the
// flat page and the line starts form a straight left margin, so fitting a curled sheet seen
// by the camera to the lines found in the picture gives the page's surface without its edges.
#pragma once

#include "quad.h"

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace jwapp {

struct TextLinePage {
  cv::Mat page;                                 // the flattened page
  Quad outline;                                 // its corners in the picture, clockwise from the top-left
  std::vector<std::vector<cv::Point2d>> lines;  // the lines of print found, in picture pixels
  double letter = 0;                            // height of a letter in picture pixels
};

// nullopt when the picture holds no block of text lines the sheet fits, or when the page
// found would be a piece of the paper seen or larger than the picture allows.
std::optional<TextLinePage> flatten_by_text_lines(const cv::Mat& picture);

// Whether the text lines come out straight when the quad is cut out flat: then the page is
// flat, and its edges straighten it more exactly than its text.
bool lines_straight_in(const Quad& quad, const TextLinePage& curled);

// Whether an outline found by the page's edges can be cut as it is, without the costly sheet
// fit: the picture holds no text lines, or they come out straight in it and it is no piece of
// the paper holding them.
bool edges_suffice(const cv::Mat& picture, const Quad& quad);

}  // namespace jwapp
