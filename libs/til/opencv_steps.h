// The generic back end's steps on OpenCV.
#pragma once

#include "image_view.h"

#include <opencv2/core/mat.hpp>

namespace til {

// OpenCV's header over borrowed rows; the pixels are not copied.
cv::Mat as_mat(const ImageView& image, int channels);
// OpenCV's header over the rows of a raw image of the convention.
cv::Mat as_mat(const Dib& image);

// Colour conversion with an OpenCV code into a new image of out_bits; OpenCV
// failures raise 78.
Dib convert_color(const ImageView& source, int channels, int code, int out_bits);

// Bilinear resize to exactly width x height; OpenCV failures raise 79.
Dib resize_bilinear(const ImageView& source, int bits, int width, int height);

// The threshold OpenCV's Otsu method chooses for a gray image; 0 when OpenCV fails.
int otsu_threshold(const ImageView& gray);

}  // namespace til
