// Smooth page-edge curves through control points.
#pragma once

#include <jwapp/jwapp.h>

#include <opencv2/core.hpp>

#include <vector>

namespace jwapp {

constexpr int kMaxCurvePoints = 2500;
constexpr int kMaxControlPoints = 40;
// Control points further out than this are not on any picture.
constexpr float kMaxCoordinate = 1e6f;

// A polyline through every control point (centripetal Catmull-Rom), about one point per
// pixel of length and at most kMaxCurvePoints points.
std::vector<cv::Point2f> curve_through(const std::vector<cv::Point2f>& control);

}  // namespace jwapp
