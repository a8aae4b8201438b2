// Sub-pixel page sides: each side of a coarse quad is searched again across its normal
// on the full picture and fitted as a straight line, ignoring what a hand or a shadow hides.
#pragma once

#include "quad.h"

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace jwapp {

// A straight line fitted robustly (Huber, then the inliers again by least squares).
struct Line {
  cv::Point2f point;
  cv::Point2f direction;
};

std::optional<Line> fit_line_robust(const std::vector<cv::Point2f>& points, float inlier_distance);

std::optional<cv::Point2f> intersect(const Line& a, const Line& b);

// Position of the strongest colour step within radius of p along the unit direction n.
std::optional<cv::Point2f> strongest_step(const cv::Mat& picture, cv::Point2f p, cv::Point2f n, float radius);

// search_radius: how far (full-resolution pixels) a side may move.
Quad refine_quad(const cv::Mat& picture, const Quad& coarse, float search_radius);

// Median colour step across the sides of a quad (0 when none can be measured).
double side_contrast(const cv::Mat& picture, const Quad& quad, float offset);

// How the sides of a quad look at offset either side of them: medians of the step in lightness
// from outside to inside, and of the saturation (0 to 1) just inside. A page's margins are
// paper, lighter than what it lies on and nearly gray.
struct PaperSides {
  double lightness_step = 0, inside_saturation = 0;
};
PaperSides paper_sides(const cv::Mat& picture, const Quad& quad, float offset);

}  // namespace jwapp
