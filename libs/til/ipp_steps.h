// The accelerated back end's steps on the loaded IPP entry points.
#pragma once

#include "image_view.h"
#include "ipp_library.h"

namespace til {

// A colour step of one source row layout into a new image of out_bits; a
// non-zero status raises code.
Dib ipp_convert(ipp::ColorCopy step, const ImageView& source, int out_bits, til_error code);

void ipp_to_nv12(ipp::ColorToPlanes step, const ImageView& source, uint8_t* const planes[2], const int strides[2],
                 til_error code);

// The threshold IPP's Otsu method chooses; a failure raises 12.
int ipp_otsu_threshold(const IppLibrary& library, const ImageView& gray);

enum class IppResize {
  linear,
  antialiasing
};

// Resize of an 8-, 24- or 32-bit image to exactly width x height.
Dib ipp_resize(const IppLibrary& library, IppResize kind, const ImageView& source, int bits, int width, int height);

}  // namespace til
