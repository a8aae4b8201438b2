// The generic back end's layout conversions on libswscale.
#pragma once

#include "image_view.h"

namespace til {

enum class SwsLayout { rgb24, bgr24, yuyv422, bgra, argb, gray_alpha, gray, nv12 };

// Converts the whole image from one layout to another at the same size into a
// new image of out_bits: 37 when no scaler is had, 38 when it converts less.
Dib convert_layout(const ImageView& source, SwsLayout from, SwsLayout to, int out_bits);

// Writes NV12 into the caller's luma and chroma planes.
void convert_to_nv12(const ImageView& source, SwsLayout from, uint8_t* const planes[2], const int strides[2]);

}  // namespace til
