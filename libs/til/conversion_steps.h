// Pixel-format conversion steps, without the exports' argument checks, for
// every part of the library that already holds an image. Inputs are raw images
// of the convention unless a row step is given. A dispatched step (it takes the
// handle) returns an empty Dib when the handle was never started.
#pragma once

#include "handle.h"
#include "image_view.h"

namespace til {

// BW to GRAY: a set bit is 255, a clear bit 0.
Dib expand_bw(const uint8_t* bw, int width, int height);
// GRAY to BW: pixels above the image's Otsu threshold are white. Before
// TIL_Startup the threshold is 0.
Dib pack_otsu(const TIL_CONTEXT& handle, const uint8_t* gray, int width, int height);

// The first and third byte of each pixel swapped (RGB <-> BGR, RGBA <-> BGRA).
Dib swap_red_blue_24(const uint8_t* src, int width, int height);
Dib swap_red_blue_32(const uint8_t* src, int width, int height);
// 24-bit to 32-bit with a fourth byte of 255.
Dib append_opaque_alpha(const uint8_t* src, int width, int height);
// B, G, R, A to A, R, G, B.
Dib bgra_to_argb(const uint8_t* src, int width, int height);

// 32-bit to 24-bit, the fourth byte dropped; src_step bytes from row to row.
Dib drop_fourth_byte(const uint8_t* src, int width, int height, size_t src_step);
Dib drop_fourth_byte(const TIL_CONTEXT& handle, const uint8_t* src, int width, int height, size_t src_step);
// Gray with alpha (two bytes a pixel) to GRAY; src_step bytes from row to row.
Dib graya_to_gray(const uint8_t* src, int width, int height, size_t src_step);

Dib bgr_to_gray(const uint8_t* src, int width, int height);
Dib rgb_to_gray(const TIL_CONTEXT& handle, const uint8_t* src, int width, int height);
Dib bgr_to_bw(const TIL_CONTEXT& handle, const uint8_t* src, int width, int height);
Dib rgb_to_bw(const TIL_CONTEXT& handle, const uint8_t* src, int width, int height);

// GRAY to 24-bit, the gray byte in all three places.
Dib gray_to_24(const uint8_t* src, int width, int height);
Dib gray_to_24(const TIL_CONTEXT& handle, const uint8_t* src, int width, int height);
// BW to 24-bit.
Dib bw_to_24(const uint8_t* src, int width, int height);
Dib bw_to_24(const TIL_CONTEXT& handle, const uint8_t* src, int width, int height);

// YUY2 (rows width * 2 bytes apart) to RGB or BGR; dispatched.
Dib yuy2_to_24(const TIL_CONTEXT& handle, const uint8_t* yuy2, int width, int height, til_dib_format format);
// RGB or BGR into the caller's NV12 planes; dispatched.
void dib_to_nv12(const TIL_CONTEXT& handle, til_dib_format format, const uint8_t* src, int width, int height,
                 uint8_t* const planes[2], const int strides[2]);

}  // namespace til
