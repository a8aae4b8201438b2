#include "spread_page.h"

#include "failure.h"
#include "unfold.h"

#include <opencv2/imgproc.hpp>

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

}  // namespace

std::optional<SpreadPage> page_of_spread(const cv::Mat& picture, const std::optional<PageEdgeSet>& edges,
                                         const std::optional<PrintedText>& glance) {
  if (!edges || (glance && lines_run_across(*glance, edges->MiddleLine))) return std::nullopt;
  const Quad left{point(edges->LeftLine[0]), point(edges->MiddleLine[0]), point(edges->MiddleLine[1]),
                  point(edges->LeftLine[1])};
  const Quad right{point(edges->MiddleLine[0]), point(edges->RightLine[0]), point(edges->RightLine[1]),
                   point(edges->MiddleLine[1])};
  const bool on_left = area_seen(left, picture.size()) >= area_seen(right, picture.size());
  SpreadPage chosen{{}, on_left ? left : right};
  try {
    chosen.page = flatten_spread_page(picture, *edges, on_left);
  } catch (const Failure&) {
    return std::nullopt;  // edges that give no plausible page: the text decides
  }
  return chosen;
}

}  // namespace jwapp
