// Bilinear resampling of BGR pictures, a row of source positions at a time.
#pragma once

#include <opencv2/core.hpp>

#include <functional>

namespace jwapp {

// Source positions are in steps of 1/kPositionSteps pixel, as OpenCV's remap uses them.
constexpr int kPositionBits = 5;
constexpr int kPositionSteps = 1 << kPositionBits;

// Fills xs and ys with the source position of every pixel of output row y.
using RowPositions = std::function<void(int y, int* xs, int* ys)>;

// An output of that size from a BGR picture, each pixel interpolated between the four
// around its position; positions outside repeat the picture's edge. Rows run in parallel.
// Equal to cv::remap with INTER_LINEAR and BORDER_REPLICATE given the same positions.
cv::Mat remap_rows(const cv::Mat& picture, cv::Size size, const RowPositions& positions);

// Positions a share v of the way from upper[x] to lower[x] for each of count columns,
// rounded as cv::remap rounds float maps.
void positions_between(const cv::Point2f* upper, const cv::Point2f* lower, int count, float v, int* xs, int* ys);

// cv::warpPerspective with INTER_LINEAR and BORDER_REPLICATE, to_picture taking output
// pixels to picture pixels. Positions are exact every few pixels and linear in between,
// well within a hundredth of a pixel for the perspective of a page photo.
cv::Mat warp_perspective(const cv::Mat& picture, const cv::Matx33d& to_picture, cv::Size size);

}  // namespace jwapp
