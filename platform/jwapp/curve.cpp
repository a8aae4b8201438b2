// Centripetal Catmull-Rom curves through a page edge's control points.
#include "curve.h"

#include <algorithm>
#include <cmath>

namespace jwapp {
namespace {

float knot_step(cv::Point2f a, cv::Point2f b) { return std::max(1e-3f, std::sqrt(std::hypot(a.x - b.x, a.y - b.y))); }

// Point of the centripetal Catmull-Rom segment between p1 and p2 at parameter s in [0, 1].
cv::Point2f segment_point(cv::Point2f p0, cv::Point2f p1, cv::Point2f p2, cv::Point2f p3, float s) {
  float t0 = 0, t1 = t0 + knot_step(p0, p1), t2 = t1 + knot_step(p1, p2), t3 = t2 + knot_step(p2, p3);
  float t = t1 + s * (t2 - t1);
  auto lerp = [](cv::Point2f a, cv::Point2f b, float ta, float tb, float tt) {
    return a * ((tb - tt) / (tb - ta)) + b * ((tt - ta) / (tb - ta));
  };
  cv::Point2f a1 = lerp(p0, p1, t0, t1, t), a2 = lerp(p1, p2, t1, t2, t), a3 = lerp(p2, p3, t2, t3, t);
  cv::Point2f b1 = lerp(a1, a2, t0, t2, t), b2 = lerp(a2, a3, t1, t3, t);
  return lerp(b1, b2, t1, t2, t);
}

}  // namespace

std::vector<cv::Point2f> curve_through(const std::vector<cv::Point2f>& control) {
  std::vector<cv::Point2f> points;
  for (auto p : control)
    if (points.empty() || std::hypot(p.x - points.back().x, p.y - points.back().y) > 1e-3f) points.push_back(p);
  if (points.size() < 2) return points;
  double total = 0;
  for (std::size_t i = 1; i < points.size(); ++i)
    total += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
  int budget = int(std::clamp(total + 1, double(points.size()), double(kMaxCurvePoints)));
  std::vector<cv::Point2f> curve;
  curve.reserve(budget);
  const std::size_t segments = points.size() - 1;
  double walked = 0;
  int start = 0;
  for (std::size_t i = 0; i < segments; ++i) {
    // Mirrored end points make the ends leave straight towards their neighbours.
    cv::Point2f p0 = i == 0 ? points[0] * 2 - points[1] : points[i - 1];
    cv::Point2f p3 = i + 2 < points.size() ? points[i + 2] : points[i + 1] * 2 - points[i];
    walked += std::hypot(points[i + 1].x - points[i].x, points[i + 1].y - points[i].y);
    // Points are shared out by length so that the whole budget is used exactly.
    int end = std::max(start + 1, int(std::lround((budget - 1) * walked / total)));
    for (int k = start; k < end; ++k)
      curve.push_back(segment_point(p0, points[i], points[i + 1], p3, float(k - start) / (end - start)));
    start = end;
  }
  curve.push_back(points.back());
  if (int(curve.size()) > kMaxCurvePoints) {
    curve.resize(kMaxCurvePoints - 1);
    curve.push_back(points.back());
  }
  return curve;
}

}  // namespace jwapp
