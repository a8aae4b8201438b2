// How far a split spread's found edges and flattened pages lie from a generated spread's truth.
#pragma once

#include <jwapp/jwapp.h>

#include "fixtures.h"

namespace jwapp_test {

// Largest horizontal distance between the found middle line and the true gutter, taken at
// both ends of the true gutter, as a share of the page width.
double split_error(const PageEdgeSet& edges, const Spread& spread);

struct CornerErrors {
  double seen = 0, extrapolated = 0;  // the worst of each kind, as a share of the page diagonal
};

// Found outer corners against the true ones; a true corner off the frame had to be extrapolated.
CornerErrors corner_errors(const PageEdgeSet& edges, const Spread& spread);

// Distance of a found fold end from the true gutter end, where that end lies in the picture,
// as a share of the page height (the worse of the two).
double fold_end_error(const PageEdgeSet& edges, const Spread& spread);

// Steepest slope of a ruled line on a flattened page (rows per column).
double worst_rule_tilt(const cv::Mat& page);

}  // namespace jwapp_test
