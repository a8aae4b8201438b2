// Ordering, checking and converting page quads, their true aspect, and the perspective cut.
#include "quad.h"

#include "perspective_warp.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace jwapp {
namespace {

double cross(cv::Point2d a, cv::Point2d b) { return a.x * b.y - a.y * b.x; }

double length(cv::Point2f a, cv::Point2f b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

Quad order_clockwise(const std::array<cv::Point2f, 4>& corners) {
  cv::Point2f centre(0, 0);
  for (auto p : corners) centre += p * 0.25f;
  Quad quad = corners;
  std::sort(quad.begin(), quad.end(), [&](cv::Point2f a, cv::Point2f b) {
    return std::atan2(a.y - centre.y, a.x - centre.x) < std::atan2(b.y - centre.y, b.x - centre.x);
  });
  // Sorted by angle with y down is clockwise on screen; start at the smallest x + y.
  auto first =
      std::min_element(quad.begin(), quad.end(), [](cv::Point2f a, cv::Point2f b) { return a.x + a.y < b.x + b.y; });
  std::rotate(quad.begin(), first, quad.end());
  return quad;
}

bool is_usable_quad(const Quad& quad) {
  for (auto p : quad)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  double sign = 0;
  for (int i = 0; i < 4; ++i) {
    cv::Point2d a = quad[i], b = quad[(i + 1) % 4], c = quad[(i + 2) % 4];
    cv::Point2d u = b - a, v = c - b;
    double lu = std::hypot(u.x, u.y), lv = std::hypot(v.x, v.y);
    if (lu < 4 || lv < 4) return false;
    double turn = cross(u, v);
    if (sign == 0) sign = turn;
    if (turn * sign <= 0) return false;
    double cos_angle = -(u.x * v.x + u.y * v.y) / (lu * lv);
    if (std::abs(cos_angle) > std::cos(20.0 * CV_PI / 180.0)) return false;
  }
  return true;
}

Quad quad_from_corners(const PageCorners& corners) {
  Quad quad;
  for (int i = 0; i < 4; ++i) quad[i] = {corners.Corners[i].x, corners.Corners[i].y};
  return quad;
}

PageCorners corners_from_quad(const Quad& quad) {
  PageCorners corners{};
  for (int i = 0; i < 4; ++i) corners.Corners[i] = {quad[i].x, quad[i].y};
  return corners;
}

double true_aspect(const Quad& quad, cv::Size picture) {
  // Focal length and aspect from the vanishing geometry of a rectangle seen by a camera
  // whose principal point is the picture centre.
  const double u0 = picture.width / 2.0, v0 = picture.height / 2.0;
  cv::Vec3d m1(quad[0].x, quad[0].y, 1), m2(quad[1].x, quad[1].y, 1), m3(quad[3].x, quad[3].y, 1),
      m4(quad[2].x, quad[2].y, 1);
  double k2 = m1.cross(m4).dot(m3) / m2.cross(m4).dot(m3);
  double k3 = m1.cross(m4).dot(m2) / m3.cross(m4).dot(m2);
  cv::Vec3d n2 = k2 * m2 - m1, n3 = k3 * m3 - m1;
  const double top = (length(quad[0], quad[1]) + length(quad[3], quad[2])) / 2;
  const double side = (length(quad[0], quad[3]) + length(quad[1], quad[2])) / 2;
  const double plain = top / side;
  if (std::abs(n2[2]) > 1e-9 && std::abs(n3[2]) > 1e-9) {
    double f2 = -((n2[0] * n3[0] - (n2[0] * n3[2] + n2[2] * n3[0]) * u0 + n2[2] * n3[2] * u0 * u0) +
                  (n2[1] * n3[1] - (n2[1] * n3[2] + n2[2] * n3[1]) * v0 + n2[2] * n3[2] * v0 * v0)) /
                (n2[2] * n3[2]);
    // Only trust a focal length in the range of real cameras; near-frontal views make it
    // ill-conditioned and the plain side ratio is then the better estimate.
    double longest = std::max(picture.width, picture.height);
    if (f2 > 0 && std::sqrt(f2) > 0.3 * longest && std::sqrt(f2) < 6 * longest) {
      cv::Matx33d a_inv = cv::Matx33d(std::sqrt(f2), 0, u0, 0, std::sqrt(f2), v0, 0, 0, 1).inv();
      cv::Vec3d p2 = a_inv * n2, p3 = a_inv * n3;
      double ratio = std::sqrt(p2.dot(p2) / p3.dot(p3));
      if (std::isfinite(ratio) && ratio > plain / 2 && ratio < plain * 2) return ratio;
    }
  }
  return plain;
}

cv::Point2f inward_normal(const Quad& quad, int side) {
  cv::Point2f a = quad[side], b = quad[(side + 1) % 4];
  cv::Point2f d = b - a;
  float len = std::hypot(d.x, d.y);
  cv::Point2f n(-d.y / len, d.x / len);
  cv::Point2f centre = (quad[0] + quad[1] + quad[2] + quad[3]) * 0.25f;
  if ((centre - a).dot(n) < 0) n = -n;
  return n;
}

cv::Mat cut_quad(const cv::Mat& picture, const Quad& quad) {
  double aspect = true_aspect(quad, picture.size());
  double top = std::max(length(quad[0], quad[1]), length(quad[3], quad[2]));
  double side = std::max(length(quad[0], quad[3]), length(quad[1], quad[2]));
  // Keep the larger of the two measured extents so no detail is thrown away.
  double width = std::max(top, side * aspect);
  double height = width / aspect;
  // Undoing a tilt lengthens a side by far less than half; corners far off any seen
  // rectangle would otherwise stretch a few pixels into a page larger than the picture.
  const double fit = std::min({1.0, 1.5 * top / width, 1.5 * side / height});
  width *= fit;
  height *= fit;
  int w = std::max(1, static_cast<int>(std::lround(width)));
  int h = std::max(1, static_cast<int>(std::lround(height)));
  cv::Point2f target[4] = {{0, 0}, {float(w), 0}, {float(w), float(h)}, {0, float(h)}};
  // A pixel inside the found edge, so no sliver of the bed shows along the cut.
  cv::Point2f centre = (quad[0] + quad[1] + quad[2] + quad[3]) * 0.25f;
  cv::Point2f source[4];
  for (int i = 0; i < 4; ++i) {
    cv::Point2f inward = centre - quad[i];
    source[i] = quad[i] + inward * (1.4f / std::max(1.f, std::hypot(inward.x, inward.y)));
  }
  const cv::Matx33d to_page(cv::getPerspectiveTransform(source, target));
  return warp_perspective(picture, to_page.inv(), cv::Size(w, h));
}

cv::Mat cut_within_edges(const cv::Mat& picture, const Quad& quad) {
  // Past the blur that blends paper and bed along a found edge, together with the pixel
  // cut_quad keeps inside: a dark line along a side reads as a column of strokes.
  constexpr float kInside = 1.5f;
  Quad inside;
  for (int i = 0; i < 4; ++i) {
    // The corner where both its sides, moved in square to themselves, meet.
    const cv::Point2f before = inward_normal(quad, (i + 3) % 4), after = inward_normal(quad, i);
    inside[i] = quad[i] + (before + after) * (kInside / std::max(0.1f, 1 + before.dot(after)));
  }
  return cut_quad(picture, inside);
}

}  // namespace jwapp
