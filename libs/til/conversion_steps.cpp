// Pixel-format conversion steps, each dispatched to the handle's back end where it has one.
#include "conversion_steps.h"

#include "ipp_steps.h"
#include "opencv_steps.h"
#include "row_loop.h"
#include "yuv_steps.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace til {

namespace {

// Converts pictures between 1, 8, 24 and 32-bit DIBs and from YUY2 or to NV12. Functions that take
// a handle switch on backend_of and use either the generic code or the IPP functions held in the
// handle; those without one use OpenCV or plain loops. Black-and-white pictures pass through gray
// both ways: expand_bw widens the bits before further conversion, and pack_otsu reduces gray to
// bits with one threshold. Results are new Dibs, except that dib_to_nv12 writes into the caller's
// planes.
int threshold_for_packing(const TIL_CONTEXT& handle, const ImageView& gray) {
  switch (backend_of(handle)) {
    case Backend::generic: return otsu_threshold(gray);
    case Backend::ipp: return ipp_otsu_threshold(handle.ipp, gray);
    case Backend::none: break;
  }
  // With a threshold of 0, pack_row sets the bit of every pixel whose gray is not 0.
  return 0;
}

// A pixel brighter than the threshold is a set (white) bit. The bits after the
// last pixel of a row stay clear, and no gray byte past the row is read for them.
void pack_row(const uint8_t* gray, int width, int threshold, uint8_t* bw) {
  for (int x = 0; x < width; x += 8) {
    // A width of 10 gives groups of 8 and 2, and the second byte uses just the bits 0x80 and 0x40.
    const int group = std::min(8, width - x);
    uint8_t byte = 0;
    // The leftmost pixel is the highest bit. With threshold 100, the grays 200, 100, 101 give 1,
    // 0, 1, which is 0xA0: a gray equal to the threshold stays black.
    for (int k = 0; k < group; ++k)
      if (gray[x + k] > threshold) byte |= static_cast<uint8_t>(0x80 >> k);
    bw[x / 8] = byte;
  }
}

}  // namespace

// The reverse of pack_row: a set bit becomes 255 and a clear one 0. Pixel 10 is read from byte 1
// with the mask 0x20.
Dib expand_bw(const uint8_t* bw, int width, int height) {
  Dib gray = Dib::allocate(width, height, 8);
  const ImageView in = dib_view(bw, width, height, 1);
  for_each_row(height, [&](int y) {
    const uint8_t* bits = in.row(y);
    uint8_t* pixels = gray.row(y);
    for (int x = 0; x < width; ++x) pixels[x] = (bits[x / 8] & (0x80 >> (x % 8))) != 0 ? 255 : 0;
  });
  return gray;
}

Dib pack_otsu(const TIL_CONTEXT& handle, const uint8_t* gray, int width, int height) {
  const ImageView in = dib_view(gray, width, height, 8);
  // The threshold comes from the whole picture, so it must be known before the first row is
  // packed.
  const int threshold = threshold_for_packing(handle, in);
  Dib bw = Dib::allocate(width, height, 1);
  for_each_row(height, [&](int y) { pack_row(in.row(y), width, threshold, bw.row(y)); });
  return bw;
}

// Swapping the first and third byte is its own inverse, so this serves both RGB to BGR and BGR to
// RGB. The 3 counts the source's channels, the 24 the result's bits.
Dib swap_red_blue_24(const uint8_t* src, int width, int height) {
  return convert_color(dib_view(src, width, height, 24), 3, cv::COLOR_RGB2BGR, 24);
}

// The fourth byte of each pixel keeps its place and value.
Dib swap_red_blue_32(const uint8_t* src, int width, int height) {
  return convert_color(dib_view(src, width, height, 32), 4, cv::COLOR_RGBA2BGRA, 32);
}

// The three colour bytes keep their order and 255 follows them, so it works for BGR input as well.
Dib append_opaque_alpha(const uint8_t* src, int width, int height) {
  return convert_color(dib_view(src, width, height, 24), 3, cv::COLOR_RGB2RGBA, 32);
}

Dib bgra_to_argb(const uint8_t* src, int width, int height) {
  // B, G, R, A to A, R, G, B reverses the four bytes of each pixel.
  const ImageView in = dib_view(src, width, height, 32);
  Dib result = Dib::allocate(width, height, 32);
  for_each_row(height, [&](int y) {
    // Source and result are separate buffers; reversing in place with these assignments would
    // overwrite bytes before they are read.
    const uint8_t* from = in.row(y);
    uint8_t* to = result.row(y);
    // Here x counts bytes, four to a pixel: 10, 20, 30, 255 becomes 255, 30, 20, 10.
    for (int x = 0; x < width * 4; x += 4) {
      to[x] = from[x + 3];
      to[x + 1] = from[x + 2];
      to[x + 2] = from[x + 1];
      to[x + 3] = from[x];
    }
  });
  return result;
}

// The caller gives the row step, so rows may have any padding. The first three bytes keep their
// order, whichever colours they are.
Dib drop_fourth_byte(const uint8_t* src, int width, int height, size_t src_step) {
  return convert_color(ImageView{src, width, height, src_step}, 4, cv::COLOR_RGBA2RGB, 24);
}

// The same step through the handle's back end; without a back end the result is an empty Dib,
// which callers have to check.
Dib drop_fourth_byte(const TIL_CONTEXT& handle, const uint8_t* src, int width, int height, size_t src_step) {
  switch (backend_of(handle)) {
    case Backend::generic: return drop_fourth_byte(src, width, height, src_step);
    case Backend::ipp:
      return ipp_convert(handle.ipp.copy_ac4_c3, ImageView{src, width, height, src_step}, 24, TIL_ERROR_RGBA_TO_RGB);
    case Backend::none: break;
  }
  return {};
}

Dib graya_to_gray(const uint8_t* src, int width, int height, size_t src_step) {
  const ImageView in{src, width, height, src_step};
  Dib result = Dib::allocate(width, height, 8);
  for_each_row(height, [&](int y) {
    const uint8_t* from = in.row(y);
    uint8_t* to = result.row(y);
    // Two bytes per pixel, gray first: 200, 255, 90, 0 becomes 200, 90.
    for (int x = 0; x < width; ++x) to[x] = from[x * 2];
  });
  return result;
}

// The byte order matters because the channels weigh differently: the bytes 255, 0, 0 give 29 when
// read as blue here, but 76 when read as red.
Dib bgr_to_gray(const uint8_t* src, int width, int height) {
  return convert_color(dib_view(src, width, height, 24), 3, cv::COLOR_BGR2GRAY, 8);
}

Dib rgb_to_gray(const TIL_CONTEXT& handle, const uint8_t* src, int width, int height) {
  const ImageView in = dib_view(src, width, height, 24);
  switch (backend_of(handle)) {
    case Backend::generic: return convert_color(in, 3, cv::COLOR_RGB2GRAY, 8);
    case Backend::ipp: return ipp_convert(handle.ipp.rgb_to_gray, in, 8, TIL_ERROR_RGB_TO_GRAY);
    case Backend::none: break;
  }
  return {};
}

// The gray step is the same for every handle; only the choice of threshold depends on the back
// end.
Dib bgr_to_bw(const TIL_CONTEXT& handle, const uint8_t* src, int width, int height) {
  const Dib gray = bgr_to_gray(src, width, height);
  return pack_otsu(handle, gray.pixels.data(), width, height);
}

Dib rgb_to_bw(const TIL_CONTEXT& handle, const uint8_t* src, int width, int height) {
  const Dib gray = rgb_to_gray(handle, src, width, height);
  // The gray step gives an empty Dib when the handle has no back end, and pack_otsu would then
  // read pixels that do not exist.
  if (!gray) return {};
  return pack_otsu(handle, gray.pixels.data(), width, height);
}

// The gray value is repeated in all three bytes, so the result is the same for RGB and BGR.
Dib gray_to_24(const uint8_t* src, int width, int height) {
  return convert_color(dib_view(src, width, height, 8), 1, cv::COLOR_GRAY2RGB, 24);
}

Dib gray_to_24(const TIL_CONTEXT& handle, const uint8_t* src, int width, int height) {
  switch (backend_of(handle)) {
    case Backend::generic: return gray_to_24(src, width, height);
    case Backend::ipp:
      return ipp_convert(handle.ipp.gray_to_rgb, dib_view(src, width, height, 8), 24, TIL_ERROR_GRAY_TO_RGB);
    case Backend::none: break;
  }
  return {};
}

// The bits become 0 or 255 first, so the result holds only pure black and white pixels.
Dib bw_to_24(const uint8_t* src, int width, int height) {
  const Dib gray = expand_bw(src, width, height);
  return gray_to_24(gray.pixels.data(), width, height);
}

// Only the second step depends on the back end; without one the expanded gray is dropped and the
// result is empty.
Dib bw_to_24(const TIL_CONTEXT& handle, const uint8_t* src, int width, int height) {
  const Dib gray = expand_bw(src, width, height);
  return gray_to_24(handle, gray.pixels.data(), width, height);
}

Dib yuy2_to_24(const TIL_CONTEXT& handle, const uint8_t* yuy2, int width, int height, til_dib_format format) {
  // YUY2 rows are taken as 2 bytes per pixel without padding, so a width of 640 has a step of
  // 1280.
  const ImageView in{yuy2, width, height, static_cast<size_t>(width) * 2};
  // Any format other than TIL_DIB_RGB is handled as BGR.
  const bool rgb = format == TIL_DIB_RGB;
  switch (backend_of(handle)) {
    case Backend::generic: return yuy2_to_24_generic(in, rgb);
    case Backend::ipp:
      return rgb ? ipp_convert(handle.ipp.ycbcr422_to_rgb, in, 24, TIL_ERROR_YCBCR422_TO_RGB)
                 : ipp_convert(handle.ipp.ycbcr422_to_bgr, in, 24, TIL_ERROR_YCBCR422_TO_BGR);
    case Backend::none: break;
  }
  return {};
}

// Takes 24-bit input and writes into memory the caller owns, using the caller's strides. Nothing
// is returned, and without a back end the planes stay untouched.
void dib_to_nv12(const TIL_CONTEXT& handle, til_dib_format format, const uint8_t* src, int width, int height,
                 uint8_t* const planes[2], const int strides[2]) {
  const ImageView in = dib_view(src, width, height, 24);
  const bool rgb = format == TIL_DIB_RGB;
  switch (backend_of(handle)) {
    case Backend::generic: to_nv12(in, rgb, planes, strides); break;
    case Backend::ipp:
      // The conversion function and the error code are picked by the same flag and have to stay
      // paired.
      ipp_to_nv12(rgb ? handle.ipp.rgb_to_ycbcr420 : handle.ipp.bgr_to_ycbcr420, in, planes, strides,
                  rgb ? TIL_ERROR_RGB_TO_YCBCR : TIL_ERROR_BGR_TO_YCBCR);
      break;
    case Backend::none: break;
  }
}

}  // namespace til
