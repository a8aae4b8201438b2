// Each side of a coarse quad searched again across its normal and fitted robustly as a line.
#include "edge_refine.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace jwapp {
namespace {

// Bilinear mix of the four pixels around p, by channel, from an 8-bit BGR picture. A point outside
// is pulled to the border, so callers that must not measure a repeated edge ask inside_picture
// first.
cv::Vec3f sample(const cv::Mat& picture, cv::Point2f p) {
  // Stopping 1.001 short of the size keeps x0 + 1 and y0 + 1 on the picture: with 100 columns x is
  // at most 98.999, so x0 is 98 and its neighbour 99. The picture needs at least two rows and two
  // columns.
  float x = std::clamp(p.x, 0.f, float(picture.cols - 1.001f));
  float y = std::clamp(p.y, 0.f, float(picture.rows - 1.001f));
  int x0 = int(x), y0 = int(y);
  float fx = x - x0, fy = y - y0;
  const cv::Vec3b* r0 = picture.ptr<cv::Vec3b>(y0);
  const cv::Vec3b* r1 = picture.ptr<cv::Vec3b>(y0 + 1);
  cv::Vec3f out;
  for (int c = 0; c < 3; ++c)
    out[c] = (r0[x0][c] * (1 - fx) + r0[x0 + 1][c] * fx) * (1 - fy) + (r1[x0][c] * (1 - fx) + r1[x0 + 1][c] * fx) * fy;
  return out;
}

bool inside_picture(const cv::Mat& picture, cv::Point2f p) {
  return p.x >= 0 && p.y >= 0 && p.x <= picture.cols - 1 && p.y <= picture.rows - 1;
}

float step_l1(cv::Vec3f a, cv::Vec3f b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

}  // namespace

// Position of the strongest step along the normal through p, averaged over a few pixels
// on either side so that thin print near the edge does not win over the paper border.
std::optional<cv::Point2f> strongest_step(const cv::Mat& picture, cv::Point2f p, cv::Point2f n, float radius) {
  constexpr float kStep = 0.5f, kWindow = 3.0f;
  constexpr int w = int(kWindow / kStep);
  // The profile by channel, so that the window sums of many positions are made side by side,
  // each in the order one position's own loop adds them.
  std::array<std::vector<float>, 3> profile;
  std::vector<float> offsets;
  // Room for every sample: a radius of 10 gives offsets from -13 to 13 in halves, 53 of them, and
  // 54 places.
  const std::size_t most = std::size_t(std::max(0.f, 2 * (radius + kWindow) / kStep)) + 2;
  for (auto& channel : profile) channel.reserve(most);
  offsets.reserve(most);
  // The walk goes a window beyond the radius at both ends, so that positions at the full radius
  // still have whole windows. The small slack keeps rounding in the repeated additions from
  // dropping the last sample.
  for (float s = -radius - kWindow; s <= radius + kWindow + 1e-3f; s += kStep) {
    cv::Point2f q = p + n * s;
    // One sample off the picture gives up the whole position, so a point whose search would cross
    // the border yields no edge.
    if (!inside_picture(picture, q)) return std::nullopt;
    const cv::Vec3f value = sample(picture, q);
    for (int c = 0; c < 3; ++c) profile[c].push_back(value[c]);
    offsets.push_back(s);
  }
  const int size = int(offsets.size());
  std::vector<float> strength(std::size_t(std::max(size, 0)), 0.f);
  const float *b = profile[0].data(), *g = profile[1].data(), *r = profile[2].data();
  // Each position compares the six samples (3 pixels) ahead with the six behind and leaves out its
  // own. Positions without a full window keep strength 0.
  for (int i = w; i + w < size; ++i) {
    float in_b = b[i + 1], in_g = g[i + 1], in_r = r[i + 1];
    float out_b = b[i - 1], out_g = g[i - 1], out_r = r[i - 1];
    for (int k = 2; k <= w; ++k) {
      in_b += b[i + k], in_g += g[i + k], in_r += r[i + k];
      out_b += b[i - k], out_g += g[i - k], out_r += r[i - k];
    }
    // Channel differences are added without sign, so a step counts whether it goes lighter or
    // darker, and the value runs from 0 to 765.
    strength[i] = (std::abs(in_b - out_b) + std::abs(in_g - out_g) + std::abs(in_r - out_r)) / w;
  }
  float best = 0;
  int best_index = -1;
  for (int i = w; i + w < size; ++i)
    if (strength[i] > best) best = strength[i], best_index = i;
  // A peak at the first or last measured position may still be rising beyond the search, and it
  // lacks a measured neighbour for the parabola below. The first test also catches -1, when
  // nothing rose above 0. A step of 8 levels in every channel makes 24 and just passes.
  if (best_index <= w || best_index + 1 >= size - w || best < 24) return std::nullopt;
  float left = strength[best_index - 1], right = strength[best_index + 1];
  // The top of the parabola through the peak and its neighbours: strengths 30, 40, 36 give 0.5 *
  // -6 / -14 = 0.21 of a sample, about 0.11 pixel towards the stronger neighbour.
  float denominator = left - 2 * best + right;
  float shift = std::abs(denominator) > 1e-6f ? 0.5f * (left - right) / denominator : 0.f;
  return p + n * (offsets[best_index] + std::clamp(shift, -0.5f, 0.5f) * kStep);
}

std::optional<Line> fit_line_robust(const std::vector<cv::Point2f>& points, float inlier_distance) {
  if (points.size() < 6) return std::nullopt;
  cv::Vec4f fitted;
  cv::fitLine(points, fitted, cv::DIST_HUBER, 0, 0.01, 0.01);
  Line line{{fitted[2], fitted[3]}, {fitted[0], fitted[1]}};
  std::vector<cv::Point2f> inliers;
  for (auto p : points) {
    cv::Point2f d = p - line.point;
    // fitLine returns a unit direction, so this cross product is the distance from the line in
    // pixels.
    if (std::abs(d.x * line.direction.y - d.y * line.direction.x) <= inlier_distance) inliers.push_back(p);
  }
  // Too few points near the line means they did not agree on one: of 80 points at least 20 must
  // remain, and never fewer than 6.
  if (inliers.size() < std::max<std::size_t>(6, points.size() / 4)) return std::nullopt;
  cv::fitLine(inliers, fitted, cv::DIST_L2, 0, 0.01, 0.01);
  return Line{{fitted[2], fitted[3]}, {fitted[0], fitted[1]}};
}

std::optional<cv::Point2f> intersect(const Line& a, const Line& b) {
  float det = a.direction.x * b.direction.y - a.direction.y * b.direction.x;
  // With unit directions this is the sine of the angle between the lines, near 0 when they are
  // parallel.
  if (std::abs(det) < 1e-6f) return std::nullopt;
  cv::Point2f d = b.point - a.point;
  float t = (d.x * b.direction.y - d.y * b.direction.x) / det;
  return a.point + a.direction * t;
}

Quad refine_quad(const cv::Mat& picture, const Quad& coarse, float search_radius) {
  std::array<std::optional<Line>, 4> lines;
  // The sides are searched side by side: on live frames this is much of the detection.
  cv::parallel_for_(cv::Range(0, 4), [&](const cv::Range& sides) {
    // Each pass writes only its own entry of lines, so the threads need no lock.
    for (int side = sides.start; side < sides.end; ++side) {
      cv::Point2f a = coarse[side], b = coarse[(side + 1) % 4];
      cv::Point2f n = inward_normal(coarse, side);
      std::vector<cv::Point2f> found;
      const int samples = 80;
      for (int i = 0; i < samples; ++i) {
        // Samples run from 6% to 94% of the side, away from the corners, where the neighbouring
        // side's step comes close.
        float t = 0.06f + 0.88f * i / (samples - 1);
        if (auto edge = strongest_step(picture, a + (b - a) * t, n, search_radius)) found.push_back(*edge);
      }
      // The tolerance grows with the search: 2.4 pixels at a radius of 30, and 1.5 from 18.75
      // downwards.
      lines[side] = fit_line_robust(found, std::max(1.5f, search_radius * 0.08f));
    }
  });
  Quad refined = coarse;
  for (int corner = 0; corner < 4; ++corner) {
    const auto& before = lines[(corner + 3) % 4];
    const auto& after = lines[corner];
    if (!before || !after) continue;
    if (auto p = intersect(*before, *after)) {
      cv::Point2f moved = *p - coarse[corner];
      // A corner that jumps further than the search allows was pulled by something else.
      if (std::hypot(moved.x, moved.y) <= 3 * search_radius) refined[corner] = *p;
    }
  }
  return is_usable_quad(refined) ? refined : coarse;
}

// The result is the weakest side's median, so one side without a visible step pulls it down even
// when the others are strong.
double side_contrast(const cv::Mat& picture, const Quad& quad, float offset) {
  std::vector<float> sides;
  for (int side = 0; side < 4; ++side) {
    cv::Point2f a = quad[side], b = quad[(side + 1) % 4];
    cv::Point2f n = inward_normal(quad, side);
    std::vector<float> steps;
    for (int i = 0; i < 32; ++i) {
      cv::Point2f p = a + (b - a) * (0.1f + 0.8f * i / 31);
      cv::Point2f in = p + n * offset, out = p - n * offset;
      if (!inside_picture(picture, in) || !inside_picture(picture, out)) continue;
      steps.push_back(step_l1(sample(picture, in), sample(picture, out)));
    }
    // A side with fewer than 8 of its 32 places on the picture is left out rather than counted as
    // 0.
    if (steps.size() < 8) continue;
    std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
    sides.push_back(steps[steps.size() / 2]);
  }
  if (sides.empty()) return 0;
  return *std::min_element(sides.begin(), sides.end());
}

// Unlike side_contrast, this pools the places of all four sides into one median, so a single odd
// side has little say.
PaperSides paper_sides(const cv::Mat& picture, const Quad& quad, float offset) {
  std::vector<float> steps, saturations;
  for (int side = 0; side < 4; ++side) {
    cv::Point2f a = quad[side], b = quad[(side + 1) % 4];
    cv::Point2f n = inward_normal(quad, side);
    for (int i = 0; i < 32; ++i) {
      cv::Point2f p = a + (b - a) * (0.1f + 0.8f * i / 31);
      cv::Point2f in = p + n * offset, out = p - n * offset;
      if (!inside_picture(picture, in) || !inside_picture(picture, out)) continue;
      const cv::Vec3f inner = sample(picture, in), outer = sample(picture, out);
      // The sign is kept: positive where the inside is lighter than the outside.
      steps.push_back((inner[0] + inner[1] + inner[2] - outer[0] - outer[1] - outer[2]) / 3);
      const float brightest = std::max({inner[0], inner[1], inner[2]});
      const float darkest = std::min({inner[0], inner[1], inner[2]});
      // Spread over brightest channel: 200, 190, 180 gives 20 / 200 = 0.1. Black has no brightest
      // channel to divide by and counts as gray.
      saturations.push_back(brightest > 0 ? (brightest - darkest) / brightest : 0.f);
    }
  }
  if (steps.empty()) return {};
  // Reorders the values it is given, and takes the upper of the two middle ones when their count
  // is even.
  auto median = [](std::vector<float>& values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return double(values[values.size() / 2]);
  };
  return {median(steps), median(saturations)};
}

}  // namespace jwapp
