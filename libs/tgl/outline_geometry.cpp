// Outline corners in pixels, book cues, curved-page marks, handle bars and the text slope.
#include "outline_geometry.h"

#include <cmath>

namespace tgl {

// Turns normalised outline corners into pixel corners and works out the curves, lines and bars
// drawn around a page. The Quad made here is the input of both sets of page marks, whose curves
// are sampled by quadratic_curve; no state is kept between calls. A corner loses its fraction
// before the offset is added: x 0.5 at width 333 with dx 10.5 gives 166, then 176.5.
Quad outline_in_pixels(const TGL_OUTLINE& o, double width, double height, double dx, double dy) {
  auto at = [&](float x, float y) { return PointF{float(int(x * width) + dx), float(int(y * height) + dy)}; };
  return {at(o.x0, o.y0), at(o.x1, o.y1), at(o.x2, o.y2), at(o.x3, o.y3)};
}

std::vector<PointF> quadratic_curve(PointF a, PointF c, PointF b) {
  std::vector<PointF> points;
  points.reserve(100);
  // The last t is 0.99, so b itself is left out; a curve that continues from b starts exactly
  // there.
  for (int i = 0; i < 100; ++i) {
    const float t = i * 0.01f;
    const float u = 1.0f - t;
    points.push_back({u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y});
  }
  return points;
}

BookCues book_cues(const Quad& q) {
  const auto [p0, p1, p2, p3] = q;
  // The inset a comes from the left edge and the half width h from the top edge, and both serve
  // the whole book. For a box 200 wide and 100 high at the origin, a is 10 and h is 100, so the
  // spine runs from (100, 10) to (100, 90).
  const float a = (p3.y - p0.y) / 10;
  const float h = (p1.x - p0.x) / 2;
  const PointF top_spine{p0.x + h, p0.y + a};
  const PointF bottom_spine{p3.x + h, p3.y - a};
  const PointF top_left{p0.x, p0.y + 5 + a};
  const PointF top_right{p1.x, p1.y + 5 + a};
  const PointF bottom_left{p3.x, p3.y - a + 5};
  const PointF bottom_right{p2.x, p2.y - a - 5};
  BookCues cues;
  cues.curves[0] = quadratic_curve(top_left, {p0.x + (p1.x - p0.x) / 4, p0.y + a / 2 - 5}, top_spine);
  cues.curves[1] = quadratic_curve(
      top_spine, {top_spine.x + (p1.x - top_spine.x) / 2, top_spine.y + (p1.y - top_spine.y) / 2 - 5}, top_right);
  cues.curves[2] = quadratic_curve(bottom_left, {p3.x + h / 2, p3.y - a - a / 2 - 5}, bottom_spine);
  cues.curves[3] = quadratic_curve(
      bottom_spine, {bottom_spine.x + (p2.x - bottom_spine.x) / 2, bottom_spine.y - (p2.y - bottom_spine.y) / 2 - 5},
      bottom_right);
  cues.left_edge = {top_left, bottom_left};
  cues.right_edge = {top_right, bottom_right};
  return cues;
}

CurvedPageMarks curved_page_marks(const Quad& q) {
  const int x0 = int(q[0].x), y0 = int(q[0].y), x1 = int(q[1].x), y1 = int(q[1].y);
  const int x2 = int(q[2].x), y2 = int(q[2].y), x3 = int(q[3].x), y3 = int(q[3].y);
  // The fold lies six sevenths down each side. Multiplying first keeps precision in whole numbers:
  // a side 100 high gives 600 / 7 = 85, where dividing first would give 84.
  const int dx = (x3 - x0) * 6 / 7, dy = (y3 - y0) * 6 / 7;
  const int ex = (x2 - x1) * 6 / 7, ey = (y2 - y1) * 6 / 7;
  auto p = [](int x, int y) { return PointF{float(x), float(y)}; };
  CurvedPageMarks marks;
  const PointF left_top = p(x0 + 8, y0);
  const PointF left_fold = p(x0 + dx + 8, y0 + dy);
  const PointF right_top = p(x1 - 8, y1);
  const PointF right_fold = p(x1 + ex - 8, y1 + ey);
  marks.curves[0] = quadratic_curve(left_top, p(x0 + 2 * dx / 3 - 15, y0 + 2 * dy / 3), left_fold);
  marks.curves[1] =
      quadratic_curve(left_fold, p(x0 + dx + (x3 - x0 - dx) * 2 / 3 - 5, y0 + dy + (y3 - y0 - dy) * 2 / 3), p(x3, y3));
  marks.curves[2] = quadratic_curve(right_top, p(x1 + 2 * ex / 3 + 15, y1 + 2 * ey / 3), right_fold);
  marks.curves[3] =
      quadratic_curve(right_fold, p(x1 + ex + (x2 - x1 - ex) * 2 / 3 + 5, y1 + ey + (y2 - y1 - ey) * 2 / 3), p(x2, y2));
  marks.top_line = {left_top, right_top};
  marks.fold_line = {left_fold, right_fold};
  return marks;
}

// Bars are 4 thick and 10 long, centred across the edge line; at a corner they reach 2 beyond it.
// With l = 0 and r = 100 the middle top bar spans x 45 to 55.
std::array<BarRect, 12> handle_bars(double l, double t, double r, double b) {
  const double mx = l + (r - l) / 2, my = t + (b - t) / 2;
  return {{
      {l - 2, t - 2, 4, 10},
      {l - 2, t - 2, 10, 4},  // top left
      {r - 2, t - 2, 4, 10},
      {r - 8, t - 2, 10, 4},  // top right
      {r - 2, b - 8, 4, 10},
      {r - 8, b - 2, 10, 4},  // bottom right
      {l - 2, b - 8, 4, 10},
      {l - 2, b - 2, 10, 4},  // bottom left
      {mx - 5, t - 2, 10, 4},
      {mx - 5, b - 2, 10, 4},  // top and bottom middles
      {l - 2, my - 5, 4, 10},
      {r - 2, my - 5, 4, 10},  // left and right middles
  }};
}

// Absolute differences keep the angle within 0 to 90 whichever point is further left, and dy alone
// gives the sign: 100 across and 100 up is -45.
double edge_slope_degrees(PointF left, PointF right) {
  const double dx = right.x - left.x;
  const double dy = right.y - left.y;
  const double degrees = std::atan2(std::fabs(dy), std::fabs(dx)) * 180.0 / 3.1415925;
  return dy >= 0 ? degrees : -degrees;
}

int drawn_outline_count(int outline_mode, int outline_count) {
  // The count is ignored here, so even a count of 0 gives 1 and the caller must have a first
  // outline.
  if (outline_mode >= 3 && outline_mode <= 8) return 1;
  if (outline_mode < 1 || outline_mode > 8) return 0;
  return outline_count > 0 ? outline_count : 0;
}

}  // namespace tgl
