// Bilinear samples of a row of source positions in a BGR picture.
#pragma once

#include "perspective_warp.h"

#include <opencv2/core.hpp>

namespace jwapp {

// Writes count BGR pixels to out, each interpolated between the four pixels around its
// position (xs[i], ys[i]) in 1/kPositionSteps pixel; positions outside repeat the picture's edge.
using RowSampler = void (*)(const cv::Mat& picture, const int* xs, const int* ys, uchar* out, int count);

// The fastest sampler the processor runs for the picture; all give the same bytes.
RowSampler row_sampler(const cv::Mat& picture);

}  // namespace jwapp
