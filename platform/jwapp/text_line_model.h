// Flattening a curled page from its text: the lines of print are straight and level on the
// flat page and the line starts form a straight left margin, so fitting a curled sheet seen
// by the camera to the lines found in the picture gives the page's surface without its edges.
#pragma once

#include "quad.h"

#include <opencv2/core.hpp>

#include <optional>

namespace jwapp {

struct TextLinePage {
  cv::Mat page;     // the flattened page
  Quad outline;     // its corners in the picture, clockwise from the top-left
  double curl = 0;  // largest height of the sheet above its flat plane, share of the page width
};

// nullopt when the picture holds no block of text lines the sheet fits, or when the page
// found would be a piece of the paper seen or larger than the picture allows.
std::optional<TextLinePage> flatten_by_text_lines(const cv::Mat& picture);

}  // namespace jwapp
