// Pictures halved by averaging 2 x 2 blocks, as cv::resize with INTER_AREA halves them.
#pragma once

#include <opencv2/core.hpp>

namespace jwapp {

// Row y / 2 of the half from rows top and bottom (y and y + 1) of an 8-bit picture with
// that many channels; cols is the half's width. Each value is the rounded mean
// (a + b + c + d + 2) / 4 of its block.
void halve_rows(const uchar* top, const uchar* bottom, uchar* out, int cols, int channels);

// The picture halved, an odd last row or column left out; rows run in parallel.
cv::Mat halved(const cv::Mat& picture);

// The part of the half (in its own pixels) made again from the picture, which changed there
// after it was halved.
void halve_again(const cv::Mat& picture, cv::Mat& half, const cv::Rect& part);

// The grey of a BGR picture (cv::COLOR_BGR2GRAY) halved, without the whole grey picture ever
// being made; rows run in parallel.
cv::Mat halved_gray(const cv::Mat& picture);

}  // namespace jwapp
