// Geometry shared by both renderers: outline corners in pixels, the book cues and the text slope.
#pragma once

#include <array>
#include <vector>

#include <tgl/tgl.h>

namespace tgl {

struct PointF {
  float x = 0;
  float y = 0;
};

// Corners top left, top right, bottom right, bottom left.
using Quad = std::array<PointF, 4>;

// Corners of a normalised outline times the drawing size, fraction dropped, then moved by (dx, dy).
Quad outline_in_pixels(const TGL_OUTLINE& outline, double width, double height, double dx = 0, double dy = 0);

// A quadratic Bezier curve from a through control c to b as 100 points (parameter 0, 0.01, ... 0.99).
std::vector<PointF> quadratic_curve(PointF a, PointF c, PointF b);

// The cues of a two-page book (modes 3, 6, 7, 8): four curves and the two page-edge lines.
struct BookCues {
  std::array<std::vector<PointF>, 4> curves;
  std::array<PointF, 2> left_edge;
  std::array<PointF, 2> right_edge;
};
BookCues book_cues(const Quad& q);

// The marks of a single curved page (mode 5): four curves, the top line and the fold line.
struct CurvedPageMarks {
  std::array<std::vector<PointF>, 4> curves;
  std::array<PointF, 2> top_line;
  std::array<PointF, 2> fold_line;
};
CurvedPageMarks curved_page_marks(const Quad& q);

// Twelve handle bars around a box: an L at each corner and one bar in the middle of each edge.
struct BarRect {
  double x, y, width, height;
};
std::array<BarRect, 12> handle_bars(double left, double top, double right, double bottom);

// The slope of an edge in degrees, positive when its right end lies lower.
double edge_slope_degrees(PointF left, PointF right);

// How many outlines a mode draws: modes 3 and above always draw exactly the first one.
int drawn_outline_count(int outline_mode, int outline_count);

}  // namespace tgl
