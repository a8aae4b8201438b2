// A page quadrilateral and the perspective cut that straightens it.
#pragma once

#include <jwapp/jwapp.h>

#include <opencv2/core.hpp>

#include <array>

namespace jwapp {

// Corners top-left, top-right, bottom-right, bottom-left.
using Quad = std::array<cv::Point2f, 4>;

// Puts four corners in clockwise order starting at the top-left one.
Quad order_clockwise(const std::array<cv::Point2f, 4>& corners);

// Convex, not collapsed, every corner angle between 20 and 160 degrees.
bool is_usable_quad(const Quad& quad);

Quad quad_from_corners(const PageCorners& corners);
PageCorners corners_from_quad(const Quad& quad);

// The unit normal of a side (0 the top, clockwise) pointing into the quad.
cv::Point2f inward_normal(const Quad& quad, int side);

// Width over height of the flat page, estimated from the perspective of the quad
// (camera centred on the picture).
double true_aspect(const Quad& quad, cv::Size picture);

// Cuts the quad out with a perspective warp to its true aspect, keeping the resolution.
cv::Mat cut_quad(const cv::Mat& picture, const Quad& quad);

// As cut_quad for a quad whose sides were found on the paper's edges in the picture: every side
// moved a little further inside, square to it, so that none of the blurred edge shows.
cv::Mat cut_within_edges(const cv::Mat& picture, const Quad& quad);

}  // namespace jwapp
