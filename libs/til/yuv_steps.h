// The generic back end's YCbCr steps, ITU-R BT.601 studio range.
#pragma once

#include "image_view.h"

namespace til {

// YUY2 (rows width * 2 bytes apart) to RGB or BGR; OpenCV failures raise 78.
Dib yuy2_to_24_generic(const ImageView& yuy2, bool rgb);

// RGB or BGR into the caller's NV12 planes.
void to_nv12(const ImageView& source, bool rgb, uint8_t* const planes[2], const int strides[2]);

}  // namespace til
