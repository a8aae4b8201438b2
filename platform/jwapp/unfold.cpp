// Flattening each page of a curled book between its top and bottom edge curves, as a cylinder.
#include "unfold.h"

#include "curve.h"
#include "failure.h"
#include "large_pictures.h"
#include "line_fan.h"
#include "paper_background.h"
#include "perspective_warp.h"
#include "side_by_side.h"
#include "spread_edges.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace jwapp {
namespace {

// Samples along the page used to build the surface; the pixel maps are interpolated.
constexpr int kSamples = 512;
// Share of the page width along the split and the outer edge that shows the paper next to it.
constexpr double kInset = 0.01;
// Twin pages unrolled to widths further apart than this are not the pages of one book.
constexpr double kTwinWidths = 1.6;
// A page unrolled to this much more than its seen width rose steeply at the binding.
constexpr double kSteepRise = 1.15;
// A page is read for its lines at about this many rows: its letters stay several pixels tall.
constexpr double kReadingRows = 1000;
// How far towards the bed a page falls to the binding beyond its last line.
constexpr double kFallShare = 0.5;

std::vector<cv::Point2f> curve_points(const EdgeCurve& curve) {
  std::vector<cv::Point2f> points;
  for (int i = 0; i < std::clamp(int(curve.CurveCnt), 0, 2500); ++i)
    points.emplace_back(curve.CurvePts[i].x, curve.CurvePts[i].y);
  return points;
}

// The curve resampled at kSamples equal steps of x between its ends (page edges run
// from the outer edge to the gutter and never turn back).
std::vector<cv::Point2f> resample_by_x(std::vector<cv::Point2f> points) {
  std::sort(points.begin(), points.end(), [](auto a, auto b) { return a.x < b.x; });
  std::vector<cv::Point2f> out(kSamples);
  const float x0 = points.front().x, x1 = points.back().x;
  std::size_t j = 0;
  for (int i = 0; i < kSamples; ++i) {
    float x = x0 + (x1 - x0) * i / (kSamples - 1);
    while (j + 2 < points.size() && points[j + 1].x < x) ++j;
    cv::Point2f a = points[j], b = points[std::min(j + 1, points.size() - 1)];
    float t = b.x - a.x > 1e-6f ? std::clamp((x - a.x) / (b.x - a.x), 0.f, 1.f) : 0.f;
    out[i] = a + (b - a) * t;
  }
  return out;
}

// A document camera sees the bed from about one picture width away.
double focal_length(const cv::Mat& picture) { return std::max(picture.cols, picture.rows); }

// A page's surface between its top and bottom edge, sampled from the outer edge to the gutter.
struct PageSurface {
  std::vector<cv::Point2f> top, bottom;
  std::vector<double> along;  // paper length from the outer edge, in pixels of the flat page
  double flat_height = 0;
  double hidden = 0;  // paper the camera did not see at the gutter, likewise
};

// How far the page's top or bottom edge, the longer, runs in the picture.
double seen_length(const PageSurface& surface) {
  return std::max(cv::norm(surface.top.back() - surface.top.front()),
                  cv::norm(surface.bottom.back() - surface.bottom.front()));
}

// The paper length along the page and its flat height from its top and bottom edge. The page is
// modelled as a cylinder whose rulings join the top and bottom edge at the same share of the way
// along; where the page is raised it looks taller, which gives its height above the bed and so
// the true distance along the paper, undoing the squeeze towards the gutter. Throws unless the
// page is plausible.
void measure_along(PageSurface& surface, const cv::Mat& picture) {
  const auto& top = surface.top;
  const auto& bottom = surface.bottom;
  std::vector<double> height(kSamples);
  for (int i = 0; i < kSamples; ++i) height[i] = std::max(1.0, cv::norm(bottom[i] - top[i]));
  std::vector<double> sorted = height;
  std::nth_element(sorted.begin(), sorted.begin() + kSamples / 50, sorted.end());
  const double flat_height = surface.flat_height = std::max(8.0, sorted[kSamples / 50]);
  std::nth_element(sorted.begin(), sorted.begin() + kSamples / 2, sorted.end());
  const double middle_height = sorted[kSamples / 2];
  const double focal = focal_length(picture);
  const cv::Point2d centre(picture.cols / 2.0, picture.rows / 2.0);
  auto& along = surface.along;
  along.assign(kSamples, 0.0);
  cv::Point3d previous;
  for (int i = 0; i < kSamples; ++i) {
    double z = std::max(0.0, focal * (1 - flat_height / height[i]));
    cv::Point2d middle = (cv::Point2d(top[i]) + cv::Point2d(bottom[i])) * 0.5;
    cv::Point2d on_bed = centre + (middle - centre) * ((focal - z) / focal);
    cv::Point3d here(on_bed.x, on_bed.y, z);
    if (i > 0) along[i] = along[i - 1] + cv::norm(here - previous);
    previous = here;
  }
  // Unrolling a curl lengthens a page by less than its seen width again and a fifth (a page
  // curled up high at the binding shows little more than its flat part), no page is taller
  // than the picture's diagonal, and no curl lifts half a page to look three tenths taller than
  // its flat part: anything more is stretched from a few pixels or a corner misplaced.
  const double seen = seen_length(surface);
  if (!(along.back() <= 2.2 * seen + 8) || !(flat_height <= std::hypot(picture.cols, picture.rows)) ||
      !(middle_height <= 1.3 * flat_height))
    throw Failure(JW_ERR_GEOMETRY, "page edges give an implausible page size");
}

// One page between its top and bottom edge, sampled from the outer edge to the gutter.
PageSurface surface_of(const cv::Mat& picture, const EdgeCurve& top_curve, const EdgeCurve& bottom_curve,
                       bool gutter_on_right) {
  PageSurface surface;
  surface.top = resample_by_x(curve_points(top_curve));
  surface.bottom = resample_by_x(curve_points(bottom_curve));
  // Work from the outer edge (flat) to the gutter.
  if (!gutter_on_right) {
    std::reverse(surface.top.begin(), surface.top.end());
    std::reverse(surface.bottom.begin(), surface.bottom.end());
  }
  measure_along(surface, picture);
  return surface;
}

// The page unrolled, from the outer edge to the gutter and on into the paper it hid at the
// gutter, which comes out blank like paper beyond the frame.
int seen_width(const PageSurface& surface) { return std::max(8, int(std::lround(surface.along.back()))); }

cv::Size unrolled_size(const PageSurface& surface) {
  return {seen_width(surface) + int(std::lround(surface.hidden)), std::max(8, int(std::lround(surface.flat_height)))};
}

// Where each output column meets the top and the bottom edge; the output runs left to right,
// which on the left page is from the outer edge.
struct ColumnEnds {
  std::vector<cv::Point2f> upper, lower;
};

ColumnEnds column_ends(const PageSurface& surface, bool gutter_on_right) {
  const auto& top = surface.top;
  const auto& bottom = surface.bottom;
  const auto& along = surface.along;
  const int seen = seen_width(surface);
  const int width = unrolled_size(surface).width;
  ColumnEnds ends{std::vector<cv::Point2f>(width), std::vector<cv::Point2f>(width)};
  auto& upper = ends.upper;
  auto& lower = ends.lower;
  std::size_t k = 0;
  for (int step = 0; step < seen; ++step) {
    const int column = gutter_on_right ? step : width - 1 - step;
    const double s = std::min(double(gutter_on_right ? column : width - column), along.back());
    while (k + 2 < along.size() && along[k + 1] < s) ++k;
    double t = along[k + 1] > along[k] ? std::clamp((s - along[k]) / (along[k + 1] - along[k]), 0.0, 1.0) : 0.0;
    upper[column] = top[k] + (top[k + 1] - top[k]) * float(t);
    lower[column] = bottom[k] + (bottom[k + 1] - bottom[k]) * float(t);
  }
  // Along the split and the outer edge the bed, the other page and the fold's shadow blend
  // into the paper and read as stray strokes at the ends of the text lines: the outermost
  // columns seen repeat the one a hairline inside, and the page keeps its width.
  const int first = gutter_on_right ? 0 : width - seen, last = first + seen - 1;
  const int inset = std::min(int(std::lround(kInset * seen)), (seen - 1) / 2);
  for (int x = 0; x < inset; ++x) {
    upper[first + x] = upper[first + inset], lower[first + x] = lower[first + inset];
    upper[last - x] = upper[last - inset], lower[last - x] = lower[last - inset];
  }
  const int hidden_first = gutter_on_right ? seen : 0, hidden_last = gutter_on_right ? width - 1 : width - seen - 1;
  for (int x = hidden_first; x <= hidden_last; ++x)
    upper[x] = upper[gutter_on_right ? last : first], lower[x] = lower[gutter_on_right ? last : first];
  return ends;
}

cv::Mat unrolled(const cv::Mat& picture, const PageSurface& surface, bool gutter_on_right) {
  const int seen = seen_width(surface);
  const int width = unrolled_size(surface).width;
  const int rows = unrolled_size(surface).height;
  const int hidden_first = gutter_on_right ? seen : 0, hidden_last = gutter_on_right ? width - 1 : width - seen - 1;
  const ColumnEnds ends = column_ends(surface, gutter_on_right);
  const auto& upper = ends.upper;
  const auto& lower = ends.lower;
  const cv::Rect2f frame(-1, -1, float(picture.cols + 2), float(picture.rows + 2));
  const bool leaves_frame =
      width > seen || std::any_of(upper.begin(), upper.end(), [&](cv::Point2f p) { return !frame.contains(p); }) ||
      std::any_of(lower.begin(), lower.end(), [&](cv::Point2f p) { return !frame.contains(p); });
  cv::Mat beyond;
  if (leaves_frame) beyond = cv::Mat::zeros(rows, width, CV_8U);
  cv::Mat page = remap_rows(picture, cv::Size(width, rows), [&](int y, int* xs, int* ys) {
    const float v = float(y) / rows;
    positions_between(upper.data(), lower.data(), width, v, xs, ys);
    if (!leaves_frame) return;
    uchar* outside = beyond.ptr<uchar>(y);
    for (int x = 0; x < width; ++x) {
      const cv::Point2f p = upper[x] + (lower[x] - upper[x]) * v;
      const bool hidden = x >= hidden_first && x <= hidden_last;
      outside[x] = hidden || p.x < -1 || p.y < -1 || p.x > picture.cols || p.y > picture.rows ? 255 : 0;
    }
  });
  // The paper beyond the picture's frame or hidden at the gutter is blank paper in the
  // output, not the frame's last row drawn out.
  if (leaves_frame) fill_with_paper(page, beyond);
  return page;
}

// The page unrolled from the picture reduced by scale, at that scale, for its print to be read.
cv::Mat unrolled_small(const cv::Mat& small_picture, double scale, const PageSurface& surface, bool gutter_on_right) {
  const ColumnEnds ends = column_ends(surface, gutter_on_right);
  const cv::Size full = unrolled_size(surface);
  const cv::Size size(std::max(8, int(std::lround(full.width * scale))),
                      std::max(8, int(std::lround(full.height * scale))));
  std::vector<cv::Point2f> upper(std::size_t(size.width)), lower(std::size_t(size.width));
  auto reduced = [&](cv::Point2f p) { return (p + cv::Point2f(0.5f, 0.5f)) * float(scale) - cv::Point2f(0.5f, 0.5f); };
  for (int x = 0; x < size.width; ++x) {
    const int column = std::min(full.width - 1, int((x + 0.5) / scale));
    upper[std::size_t(x)] = reduced(ends.upper[std::size_t(column)]);
    lower[std::size_t(x)] = reduced(ends.lower[std::size_t(column)]);
  }
  return remap_rows(small_picture, size, [&](int y, int* xs, int* ys) {
    positions_between(upper.data(), lower.data(), size.width, float(y) / size.height, xs, ys);
  });
}

// The page's rulings moved to where its text lines put the paper's top and bottom, and the
// paper's length measured along them again: edges that leave the frame or round off the
// binding's dip take the rise beside the binding for lower than it is, and its fall, seen from
// above as a narrow strip, comes out squeezed. Where the lines end short of the binding, the
// paper falls from the last ruling they tell towards the bed's height there: half way, since
// the edges' gutter end may itself lie short of the binding, and all of the fall is then drawn
// from too narrow a strip. The edges stand where the lines agree with them, or where the moved
// rulings give no plausible page.
void follow_text_lines(PageSurface& surface, const cv::Mat& picture, const cv::Mat& small_picture, double scale,
                       bool gutter_on_right, double bed_height) {
  const auto rulings =
      rulings_by_lines(unrolled_small(small_picture, scale, surface, gutter_on_right), gutter_on_right);
  if (!rulings) return;
  const int width = unrolled_size(surface).width;
  const auto& columns = rulings->columns;
  PageSurface moved = surface;
  int last_told = -1;  // the last sample towards the gutter whose column the lines reach
  for (int i = 0; i < kSamples; ++i) {
    const double along = gutter_on_right ? surface.along[i] : width - surface.along[i];
    const int column = std::clamp(int(along * scale), 0, int(columns.size()) - 1);
    const TrueRuling ruling = columns[std::size_t(column)];
    const cv::Point2f down = surface.bottom[i] - surface.top[i];
    moved.top[i] = surface.top[i] + down * float(ruling.top);
    moved.bottom[i] = surface.top[i] + down * float(ruling.bottom);
    if (column >= rulings->first_told && column <= rulings->last_told) last_told = i;
  }
  if (last_told < 0) return;
  auto height = [&](int i) { return cv::norm(moved.bottom[i] - moved.top[i]); };
  const double from = height(last_told);
  const double to = from + (std::min(bed_height, height(kSamples - 1)) - from) * kFallShare;
  for (int i = last_told + 1; i < kSamples; ++i) {
    const double t = double(i - last_told) / double(kSamples - 1 - last_told);
    const cv::Point2f middle = (moved.top[i] + moved.bottom[i]) * 0.5f, half = (moved.bottom[i] - moved.top[i]) * 0.5f;
    const float share = float((from * (1 - t) + to * t) / std::max(1.0, height(i)));
    moved.top[i] = middle - half * share, moved.bottom[i] = middle + half * share;
  }
  try {
    measure_along(moved, picture);
  } catch (const Failure&) {
    return;
  }
  surface = std::move(moved);
}

// Whether the edges' gutter end lies at the frame or beyond it: a page curled up so high that
// the frame cuts its rise, where the edges cannot follow the binding's dip. The text is read
// only then: edges seen whole place the dip, and the reading costs as much as the unrolling.
bool gutter_end_cut(const PageSurface& side, const cv::Mat& picture) {
  return side.top.back().y <= 1 || side.bottom.back().y >= picture.rows - 2;
}

// Both pages' rulings as their text lines put them, read side by side.
void follow_text_lines(std::array<PageSurface, 2>& sides, const cv::Mat& picture) {
  if (!gutter_end_cut(sides[0], picture) && !gutter_end_cut(sides[1], picture)) return;
  const double scale = std::min(1.0, kReadingRows / std::max(sides[0].flat_height, sides[1].flat_height));
  cv::Mat small_picture;
  cv::resize(picture, small_picture, cv::Size(), scale, scale, cv::INTER_AREA);
  // The binding lies on the bed, which a camera tilted over the book sees nearer on one side:
  // its height there is taken between the pages' outer rulings.
  auto middle_of = [](const PageSurface& side, int i) { return (side.top[i] + side.bottom[i]) * 0.5f; };
  auto height_of = [](const PageSurface& side, int i) { return cv::norm(side.bottom[i] - side.top[i]); };
  const cv::Point2f left_outer = middle_of(sides[0], 0), across = middle_of(sides[1], 0) - left_outer;
  const cv::Point2f binding = (middle_of(sides[0], kSamples - 1) + middle_of(sides[1], kSamples - 1)) * 0.5f;
  const double t = std::clamp((binding - left_outer).dot(across) / std::max(1e-9f, across.dot(across)), 0.f, 1.f);
  const double bed_height = height_of(sides[0], 0) * (1 - t) + height_of(sides[1], 0) * t;
  side_by_side({[&] { follow_text_lines(sides[0], picture, small_picture, scale, true, bed_height); },
                [&] { follow_text_lines(sides[1], picture, small_picture, scale, false, bed_height); }});
}

// A ruling seen from top to bottom, in space: its middle, in units of the page's height.
cv::Point3d ruling_in_space(cv::Point2f top, cv::Point2f bottom, const cv::Mat& picture) {
  const cv::Point2d middle = (cv::Point2d(top) + cv::Point2d(bottom)) * 0.5;
  return cv::Point3d(middle.x - picture.cols / 2.0, middle.y - picture.rows / 2.0, focal_length(picture)) /
         std::max(1.0, cv::norm(bottom - top));
}

// The rise from the binding that a turned book's raised page hides. Both pages stand on one
// bed plane, through their outer rulings, and the binding lies on it under the fold's top as
// seen (the pages' last rulings). On a book turned about its gutter the camera's ray down to
// the binding leans towards the raised page: that page hides the rise under it by that lean
// more than a book lying square would, and its twin shows as much more of its own. The raised
// page takes both as paper it did not see, so that the twins agree.
void add_hidden_rise(PageSurface& left, PageSurface& right, const cv::Mat& picture) {
  const cv::Point3d outer_left = ruling_in_space(left.top.front(), left.bottom.front(), picture);
  const cv::Point3d outer_right = ruling_in_space(right.top.front(), right.bottom.front(), picture);
  const cv::Point2f down = (left.bottom.front() - left.top.front()) + (right.bottom.front() - right.top.front());
  const cv::Point3d along_ruling = cv::Point3d(down.x, down.y, 0) / std::max(1e-9, cv::norm(down));
  const cv::Point3d across = outer_right - outer_left;
  cv::Point3d normal = along_ruling.cross(across);
  normal /= std::max(1e-9, cv::norm(normal));
  const cv::Point3d fold = (ruling_in_space(left.top.back(), left.bottom.back(), picture) +
                            ruling_in_space(right.top.back(), right.bottom.back(), picture)) *
                           0.5;
  // How much further the binding lies along the ray than the fold's top: a fold seen below
  // the bed hides nothing.
  const double reach = normal.dot(outer_left) / normal.dot(fold);
  if (!std::isfinite(reach) || reach <= 1) return;
  cv::Point3d lean = fold * (1 - reach);
  lean -= normal * lean.dot(normal) + along_ruling * lean.dot(along_ruling);
  PageSurface& raised = lean.dot(across) > 0 ? right : left;
  const double hidden = 2 * cv::norm(lean) * raised.flat_height;
  // Less than the hairline at the page's sides is the fold's own measuring noise, and a book
  // lying square keeps its pixels; no curl hides a fifth of a page.
  if (hidden >= kInset * raised.along.back()) raised.hidden = std::min(hidden, 0.2 * raised.along.back());
}

bool line_missing(const JW_Point2f (&line)[2]) {
  auto unset = [](JW_Point2f p) { return p.x == 0 && p.y == 0; };
  return unset(line[0]) || unset(line[1]);
}

bool curve_usable(const EdgeCurve& curve) {
  if (curve.CPCnt < 3 || curve.CPCnt > 40) return false;
  for (int i = 0; i < curve.CPCnt; ++i)
    if (!std::isfinite(curve.CtrlPts[i].x) || !std::isfinite(curve.CtrlPts[i].y) ||
        std::abs(curve.CtrlPts[i].x) > kMaxCoordinate || std::abs(curve.CtrlPts[i].y) > kMaxCoordinate)
      return false;
  return true;
}

float span_x(const EdgeCurve& curve) {
  auto [lo, hi] = std::minmax_element(curve.CtrlPts, curve.CtrlPts + curve.CPCnt,
                                      [](JW_Point2f a, JW_Point2f b) { return a.x < b.x; });
  return hi->x - lo->x;
}

}  // namespace

void require_usable_edges(const PageEdgeSet& edges) {
  for (const EdgeCurve* curve : {&edges.LT, &edges.LB, &edges.RT, &edges.RB})
    if (!curve_usable(*curve)) throw Failure(JW_ERR_GEOMETRY, "an edge curve has fewer than 3 control points");
  if (line_missing(edges.MiddleLine)) throw Failure(JW_ERR_GEOMETRY, "the middle line is missing");
  for (const EdgeCurve* curve : {&edges.LT, &edges.LB, &edges.RT, &edges.RB})
    if (span_x(*curve) < 8) throw Failure(JW_ERR_GEOMETRY, "an edge curve has no width");
}

namespace {

// Both pages' surfaces from the edges, the hidden rise shared out.
// With by_text, each page's rulings are moved where its text lines put them.
std::array<PageSurface, 2> spread_surfaces(const cv::Mat& picture, const PageEdgeSet& given, bool by_text = false) {
  require_usable_edges(given);
  // The curves are derived again from the control points so that a caller's stale or
  // empty polyline cannot disagree with them.
  PageEdgeSet edges = given;
  for (EdgeCurve* curve : {&edges.LT, &edges.LB, &edges.RT, &edges.RB}) derive_curve(*curve);
  std::array<PageSurface, 2> sides{surface_of(picture, edges.LT, edges.LB, true),
                                   surface_of(picture, edges.RT, edges.RB, false)};
  if (by_text) follow_text_lines(sides, picture);
  add_hidden_rise(sides[0], sides[1], picture);
  // The two pages of one book are as wide as each other: one unrolled 1.6 times as wide as its
  // twin rests on a misplaced corner or a hand taken for the page's edge.
  const int left = unrolled_size(sides[0]).width, right = unrolled_size(sides[1]).width;
  if (std::max(left, right) > kTwinWidths * std::min(left, right))
    throw Failure(JW_ERR_GEOMETRY, "the pages unroll to widths no two pages of a book have");
  return sides;
}

// Both halves of one spread have one height. A page nearer the camera only looks larger, so
// when both pages agree in aspect each keeps its own; when they do not, one of them lost
// height to the frame and its height says nothing of its width, which is kept.
cv::Size final_size(const std::array<cv::Size, 2>& unrolled, int side) {
  const int rows = (unrolled[0].height + unrolled[1].height) / 2;
  const double left_aspect = double(unrolled[0].width) / unrolled[0].height;
  const double right_aspect = double(unrolled[1].width) / unrolled[1].height;
  const bool same_aspect = std::abs(left_aspect - right_aspect) <= 0.04 * std::max(left_aspect, right_aspect);
  const cv::Size page = unrolled[side];
  if (page.height == rows) return page;
  return {same_aspect ? std::max(8, int(std::lround(double(page.width) * rows / page.height))) : page.width, rows};
}

cv::Mat flattened_side(const cv::Mat& picture, const std::array<PageSurface, 2>& sides, int side) {
  cv::Mat page = unrolled(picture, sides[side], side == 0);
  const cv::Size size = final_size({unrolled_size(sides[0]), unrolled_size(sides[1])}, side);
  if (page.size() != size) cv::resize(page, page, size, 0, 0, cv::INTER_LINEAR);
  return page;
}

}  // namespace

std::array<bool, 2> pages_unroll(const cv::Mat& picture, const PageEdgeSet& edges) {
  std::array<bool, 2> plausible{};
  try {
    require_usable_edges(edges);
  } catch (const Failure&) {
    return plausible;
  }
  for (const bool left : {true, false}) try {
      surface_of(picture, left ? edges.LT : edges.RT, left ? edges.LB : edges.RB, left);
      plausible[left ? 0 : 1] = true;
    } catch (const Failure&) {
    }
  return plausible;
}

bool spread_unrolls(const cv::Mat& picture, const PageEdgeSet& edges) {
  try {
    spread_surfaces(picture, edges);
    return true;
  } catch (const Failure&) {
    return false;
  }
}

FlatSpread flatten_spread(const cv::Mat& picture, const PageEdgeSet& edges) {
  const std::array<PageSurface, 2> sides = spread_surfaces(picture, edges, true);
  auto steep = [](const PageSurface& side) { return side.along.back() > kSteepRise * seen_length(side); };
  return {flattened_side(picture, sides, 0), flattened_side(picture, sides, 1), {steep(sides[0]), steep(sides[1])}};
}

cv::Mat flatten_spread_page(const cv::Mat& picture, const PageEdgeSet& edges, bool left) {
  return flattened_side(picture, spread_surfaces(picture, edges, true), left ? 0 : 1);
}

cv::Mat join_pages(const cv::Mat& left, const cv::Mat& right) {
  CV_Assert(left.rows == right.rows && left.type() == right.type());
  // Into a kept block: a fresh copy of a spread this size is mostly the kernel clearing its memory.
  cv::Mat joined = large_picture({left.cols + right.cols, left.rows}, left.type());
  left.copyTo(joined.colRange(0, left.cols));
  right.copyTo(joined.colRange(left.cols, joined.cols));
  return joined;
}

}  // namespace jwapp
