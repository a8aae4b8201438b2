// Geometry of split spreads against their generated truth.
#include "spread_geometry.h"

#include <algorithm>
#include <cmath>

namespace jwapp_test {

// Each measure reduces found geometry to its single worst deviation, so one bad end or corner is
// not averaged away. Distances are divided by the page's own size, which lets one tolerance serve
// spreads of different scale. Nothing is kept between calls.
double split_error(const PageEdgeSet& edges, const Spread& spread) {
  const JW_Point2f a = edges.MiddleLine[0], b = edges.MiddleLine[1];
  double worst = 0;
  for (const cv::Point2f& end : spread.gutter) {
    // Found line (100, 0) to (120, 200) has x = 110 at y = 100; a nearly level line would divide
    // by about zero, so its first x is used.
    double x = std::abs(b.y - a.y) > 1e-3f ? a.x + (end.y - a.y) * (b.x - a.x) / (b.y - a.y) : a.x;
    worst = std::max(worst, std::abs(x - end.x));
  }
  return worst / spread.page_width;
}

CornerErrors corner_errors(const PageEdgeSet& edges, const Spread& spread) {
  // Clockwise from the top left, the order of spread.corners.
  const JW_Point2f found[4] = {edges.LeftLine[0], edges.RightLine[0], edges.RightLine[1], edges.LeftLine[1]};
  const double diagonal = std::hypot(spread.page_width, spread.page_height);
  const cv::Rect2f frame(0, 0, float(spread.picture.cols), float(spread.picture.rows));
  CornerErrors errors;
  for (int i = 0; i < 4; ++i) {
    const cv::Point2f truth = spread.corners[i];
    const double error = std::hypot(found[i].x - truth.x, found[i].y - truth.y) / diagonal;
    double& worst = frame.contains(truth) ? errors.seen : errors.extrapolated;
    worst = std::max(worst, error);
  }
  return errors;
}

double fold_end_error(const PageEdgeSet& edges, const Spread& spread) {
  const cv::Rect2f frame(0, 0, float(spread.picture.cols), float(spread.picture.rows));
  double worst = 0;
  // With neither end in the frame the result is 0.
  for (int i = 0; i < 2; ++i)
    if (frame.contains(spread.gutter[i]))
      worst = std::max(
          worst, std::hypot(edges.MiddleLine[i].x - spread.gutter[i].x, edges.MiddleLine[i].y - spread.gutter[i].y) /
                     double(spread.page_height));
  return worst;
}

// A page without traced rules also gives 0.
double worst_rule_tilt(const cv::Mat& page) {
  double worst = 0;
  for (double tilt : rule_tilts(page)) worst = std::max(worst, std::abs(tilt));
  return worst;
}

}  // namespace jwapp_test
