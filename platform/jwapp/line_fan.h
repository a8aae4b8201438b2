// Where a page flattened by its edges truly has its top and bottom, told by its text lines. A
// page curled up steeply at the binding leaves the frame or hides its edges' dip to the binding,
// and edges that miss the dip take the paper there for higher than it is: the rise's steep fall
// to the binding is lost, and its print comes out squeezed. The lines run level on the flat
// part, and on the rest of the page they fan in or out as the paper lies lower or higher than
// its edges say, which gives the paper's true top and bottom at each column.
#pragma once

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace jwapp {

// The paper's true top and bottom in one column, as shares of the way from the edges' top to their
// bottom there.
struct TrueRuling {
  double top = 0, bottom = 1;
};

// Each column's ruling, and the columns the lines reach: beyond them the first and the last one
// told hold.
struct LineRulings {
  std::vector<TrueRuling> columns;
  int first_told = 0, last_told = 0;
};

// For each column of the page (gutter on its right or left), from the rows its lines take against
// those they take on its outer part; nullopt when the lines agree with the edges or are too few
// to tell.
std::optional<LineRulings> rulings_by_lines(const cv::Mat& page, bool gutter_on_right);

}  // namespace jwapp
