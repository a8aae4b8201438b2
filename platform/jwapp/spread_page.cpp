#include "spread_page.h"

#include "failure.h"
#include "unfold.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace jwapp {
namespace {

cv::Point2f point(JW_Point2f p) { return {p.x, p.y}; }

// How much of a page's outline lies inside the picture.
double area_seen(const Quad& outline, cv::Size picture) {
  const std::vector<cv::Point2f> frame{
      {0, 0}, {float(picture.width), 0}, {float(picture.width), float(picture.height)}, {0, float(picture.height)}};
  std::vector<cv::Point2f> inside;
  return cv::intersectConvexConvex(std::vector<cv::Point2f>(outline.begin(), outline.end()), frame, inside);
}

// A page's outline: outer corners and gutter ends, clockwise from the top-left.
Quad page_outline(const PageEdgeSet& edges, bool left) {
  if (left)
    return {point(edges.LeftLine[0]), point(edges.MiddleLine[0]), point(edges.MiddleLine[1]), point(edges.LeftLine[1])};
  return {point(edges.MiddleLine[0]), point(edges.RightLine[0]), point(edges.RightLine[1]), point(edges.MiddleLine[1])};
}

}  // namespace

std::optional<PageSide> side_of_spread(cv::Size picture, const std::optional<PageEdgeSet>& edges,
                                       const std::optional<PrintedText>& glance) {
  if (!edges || (glance && lines_run_across(*glance, edges->MiddleLine))) return std::nullopt;
  PageSide side{page_side(page_outline(*edges, true), false),
                area_seen(page_outline(*edges, true), picture) >= area_seen(page_outline(*edges, false), picture)};
  // The print says which page the picture is of where the outlines are less sure: a page shot
  // with a strip of the one facing it holds nearly all of it, whatever the book's edges made of
  // the strip; edges whose pages together hold little of it are not of this book.
  if (glance) {
    auto print_in = [&](const Quad& outline) {
      const std::vector<cv::Point2f> corners(outline.begin(), outline.end());
      double inside = 0, all = 0;
      for (const TextLine& line : glance->lines)
        for (const cv::Point2d& p : line) {
          inside += cv::pointPolygonTest(corners, cv::Point2f(p), false) >= 0;
          ++all;
        }
      return inside / std::max(1.0, all);
    };
    const double left = print_in(page_outline(*edges, true)), right = print_in(page_outline(*edges, false));
    if (left + right < 0.6) return std::nullopt;
    if (left > 2 * right) side.left = true;
    if (right > 2 * left) side.left = false;
  }
  return side;
}

std::optional<SpreadPage> page_of_spread(const cv::Mat& picture, const PageEdgeSet& edges, const PageSide& side) {
  SpreadPage chosen{{}, page_outline(edges, side.left)};
  try {
    chosen.page = flatten_spread_page(picture, edges, side.left);
  } catch (const Failure&) {
    return std::nullopt;  // edges that give no plausible page: the text decides
  }
  return chosen;
}

cv::Vec2d page_side(const Quad& outline, bool left) {
  const cv::Point2d top = outline[left ? 0 : 1], bottom = outline[left ? 3 : 2];
  const double slope = std::abs(bottom.y - top.y) > 1 ? (bottom.x - top.x) / (bottom.y - top.y) : 0;
  return {top.x - slope * top.y, slope};
}

bool crosses_gutter(const Quad& outline, const PageSide& side) {
  double least = 0, most = 0, low = outline[0].x, high = outline[0].x;
  for (const cv::Point2f& p : outline) {
    const double beyond = p.x - (side.gutter[0] + side.gutter[1] * p.y);
    least = std::min(least, beyond), most = std::max(most, beyond);
    low = std::min(low, double(p.x)), high = std::max(high, double(p.x));
  }
  // Corners a tenth of its width past the gutter on either side.
  const double margin = 0.1 * (high - low);
  return least < -margin && most > margin;
}

Quad cut_at_gutter(const Quad& outline, const PageSide& side) {
  auto beyond = [&](cv::Point2f p) {
    const double x = p.x - (side.gutter[0] + side.gutter[1] * p.y);
    return side.left ? x > 0 : x < 0;
  };
  // Where the side from a corner kept to one cut off meets x = a + b y.
  auto on_gutter = [&](cv::Point2f kept, cv::Point2f cut) {
    const cv::Point2f d = cut - kept;
    const double across = d.x - side.gutter[1] * d.y;
    if (std::abs(across) < 1e-6) return kept;
    const double t = (side.gutter[0] + side.gutter[1] * kept.y - kept.x) / across;
    return kept + float(std::clamp(t, 0.0, 1.0)) * d;
  };
  Quad cut = outline;
  // Top-right and bottom-right for a page left of the gutter, top-left and bottom-left for one right of it.
  const std::array<std::size_t, 2> far =
      side.left ? std::array<std::size_t, 2>{1, 2} : std::array<std::size_t, 2>{0, 3};
  const std::array<std::size_t, 2> near =
      side.left ? std::array<std::size_t, 2>{0, 3} : std::array<std::size_t, 2>{1, 2};
  for (std::size_t i = 0; i < 2; ++i)
    if (beyond(outline[far[i]]) && !beyond(outline[near[i]]))
      cut[far[i]] = on_gutter(outline[near[i]], outline[far[i]]);
  return cut;
}

}  // namespace jwapp
