// Paper components on the bed turned into page quads, with sides refitted where fingers bite in.
#include "page_detect.h"

#include "edge_refine.h"
#include "paper_mask.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace jwapp {
namespace {

constexpr int kWorkingSide = 400;

// Four corners for the outline of one paper component: the convex hull simplified to a
// quadrilateral, then each side fitted again to the outline points that lie along it, so
// that a finger biting into a side does not pull it.
std::optional<Quad> quad_from_contour(const std::vector<cv::Point>& contour) {
  std::vector<cv::Point> hull;
  cv::convexHull(contour, hull);
  double perimeter = cv::arcLength(hull, true);
  std::vector<cv::Point> polygon;
  for (double epsilon = 0.01; epsilon < 0.2; epsilon += 0.01) {
    cv::approxPolyDP(hull, polygon, epsilon * perimeter, true);
    if (polygon.size() <= 4) break;
  }
  std::array<cv::Point2f, 4> corners;
  if (polygon.size() == 4) {
    for (int i = 0; i < 4; ++i) corners[i] = polygon[i];
  } else {
    cv::RotatedRect box = cv::minAreaRect(hull);
    cv::Point2f points[4];
    box.points(points);
    for (int i = 0; i < 4; ++i) corners[i] = points[i];
  }
  Quad coarse = order_clockwise(corners);
  float reach = float(0.03 * perimeter / 4 + 2);
  std::array<std::optional<Line>, 4> lines;
  for (int side = 0; side < 4; ++side) {
    cv::Point2f a = coarse[side], b = coarse[(side + 1) % 4];
    cv::Point2f d = b - a;
    float len2 = d.dot(d);
    std::vector<cv::Point2f> along;
    for (const cv::Point& q : contour) {
      cv::Point2f p(q);
      float t = (p - a).dot(d) / len2;
      float distance = std::abs((p - a).x * d.y - (p - a).y * d.x) / std::sqrt(len2);
      if (t > 0.08f && t < 0.92f && distance < reach) along.push_back(p);
    }
    lines[side] = fit_line_robust(along, 1.5f);
  }
  Quad quad = coarse;
  for (int corner = 0; corner < 4; ++corner) {
    const auto& before = lines[(corner + 3) % 4];
    const auto& after = lines[corner];
    if (before && after)
      if (auto p = intersect(*before, *after)) quad[corner] = *p;
  }
  if (!is_usable_quad(quad)) quad = coarse;
  if (!is_usable_quad(quad)) return std::nullopt;
  return quad;
}

// Paper, not a phone, a mug or a hand on the bed: its margins are lighter than the bed and
// nearly gray (yellowed paper under warm light stays below a third).
bool has_paper_margins(const cv::Mat& small, const Quad& quad) {
  const PaperSides sides = paper_sides(small, quad, 3.0f);
  return sides.lightness_step > 0 && sides.inside_saturation < 0.4;
}

struct Candidate {
  Quad quad;
  double score;
};

std::vector<std::vector<cv::Point>> largest_components(const cv::Mat& mask, double min_area, std::size_t limit) {
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(fill_holes(mask), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
  std::erase_if(contours, [&](const auto& c) { return cv::contourArea(c) < min_area; });
  std::sort(contours.begin(), contours.end(),
            [](const auto& a, const auto& b) { return cv::contourArea(a) > cv::contourArea(b); });
  if (contours.size() > limit) contours.resize(limit);
  return contours;
}

// The paper cues, and where hand_mask takes the skin colour for the bed (a wooden desk), each
// again without any skin: a hand there joins the sheet in every cue, while the bed lies outside
// the sheet anyway, so taking the skin away eats no more than the sheet's blended rim, which the
// refinement of its sides at full resolution gives back. (A book's outline is found without
// this: its own search reads its rim at the working size.)
std::vector<cv::Mat> sheet_masks(const cv::Mat& small) {
  cv::Mat hands;
  std::vector<cv::Mat> masks = paper_masks(small, &hands);
  if (cv::countNonZero(hands) != 0) return masks;
  const cv::Mat skin = skin_mask(small);
  if (cv::countNonZero(skin) <= int(small.total() / 200)) return masks;
  const std::size_t cues = masks.size();
  for (std::size_t i = 0; i < cues; ++i) masks.push_back(masks[i] & ~skin);
  return masks;
}

std::vector<Candidate> candidates(const cv::Mat& small) {
  const double area = double(small.total());
  std::vector<Candidate> found;
  for (const cv::Mat& mask : sheet_masks(small)) {
    for (const auto& contour : largest_components(mask, 0.04 * area, 3)) {
      auto quad = quad_from_contour(contour);
      if (!quad || !has_paper_margins(small, *quad)) continue;
      double contrast = side_contrast(small, *quad, 3.0f);
      double coverage = cv::contourArea(std::vector<cv::Point2f>(quad->begin(), quad->end())) / area;
      // A page fills the frame more than the pieces of bed pattern that also look light.
      found.push_back({*quad, contrast * std::pow(coverage, 0.25)});
    }
  }
  return found;
}

Quad scaled(const Quad& quad, double factor) {
  Quad out;
  for (int i = 0; i < 4; ++i) out[i] = quad[i] * float(factor);
  return out;
}

}  // namespace

std::optional<Quad> find_page(const cv::Mat& picture, const cv::Mat& reduced) {
  double scale = 1;
  cv::Mat small = working_copy(picture, kWorkingSide, scale, reduced);
  auto found = candidates(small);
  if (found.empty()) return std::nullopt;
  auto best = std::max_element(found.begin(), found.end(),
                               [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
  if (best->score < 20) return std::nullopt;
  Quad quad = scaled(best->quad, 1.0 / scale);
  float radius = float(std::max(4.0, 3.0 / scale));
  quad = refine_quad(picture, quad, radius);
  // A second, narrower pass settles corners the first pass moved by several pixels.
  return refine_quad(picture, quad, std::max(3.0f, radius / 3));
}

std::vector<Quad> find_pages(const cv::Mat& picture, std::size_t limit) {
  double scale = 1;
  cv::Mat small = working_copy(picture, kWorkingSide, scale);
  const double area = double(small.total());
  std::vector<Quad> best_set;
  double best_total = 0;
  for (const cv::Mat& mask : paper_masks(small)) {
    std::vector<Quad> quads;
    double total = 0;
    for (const auto& contour : largest_components(mask, 0.005 * area, limit)) {
      auto quad = quad_from_contour(contour);
      if (!quad || !has_paper_margins(small, *quad)) continue;
      double contrast = side_contrast(small, *quad, 2.0f);
      if (contrast < 20) continue;
      quads.push_back(*quad);
      total += contrast;
    }
    if (total > best_total) {
      best_total = total;
      best_set = std::move(quads);
    }
  }
  for (Quad& quad : best_set) quad = scaled(refine_quad(small, quad, 2.5f), 1.0 / scale);
  return best_set;
}

}  // namespace jwapp
