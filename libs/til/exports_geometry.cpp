// Exported scaling, rotation, threshold, clip and paste.
#include "export_checks.h"
#include "geometry_steps.h"

#include <algorithm>

using namespace til;

namespace {

// (handle, srcWidth, srcHeight, src, dstWidth, dstHeight, dst): dst is NULL until the step succeeds.
template <class Step>
int scale_export(TIL_HANDLE handle, int srcWidth, int srcHeight, const unsigned char* src, int dstWidth, int dstHeight,
                 unsigned char** dst, int bits, Step step) {
  return guarded([&] {
    const TIL_CONTEXT& context = checked_handle(handle);
    check_size(srcWidth, srcHeight, bits);
    check_size(dstWidth, dstHeight, bits);
    check_pointer(src);
    check_pointer(dst);
    *dst = nullptr;
    hand_out(step(context), dst);
  });
}

int scale_export(TIL_HANDLE handle, int srcWidth, int srcHeight, const unsigned char* src, int dstWidth, int dstHeight,
                 unsigned char** dst, int bits, ScaleKind kind) {
  return scale_export(
      handle, srcWidth, srcHeight, src, dstWidth, dstHeight, dst, bits, [&](const TIL_CONTEXT& context) {
        return scale_image(context, kind, dib_view(src, srcWidth, srcHeight, bits), bits, dstWidth, dstHeight);
      });
}

bool is_quarter_turn(int angle) {
  switch (angle) {
    case 0:
    case 90:
    case 180:
    case 270:
    case -90:
    case -180:
    case -270: return true;
    default: return false;
  }
}

bool is_clip_depth(int bits) { return bits == 1 || bits == 8 || bits == 24 || bits == 32; }

int paste_bits(int format) {
  switch (format) {
    case TIL_DIB_RGB:
    case TIL_DIB_BGR: return 24;
    case TIL_DIB_GRAY: return 8;
    default: return 0;
  }
}

}  // namespace

extern "C" {

int TIL_RGB_SCALE(TIL_HANDLE handle, int srcWidth, int srcHeight, const unsigned char* src, int dstWidth, int dstHeight,
                  unsigned char** dst) {
  return scale_export(handle, srcWidth, srcHeight, src, dstWidth, dstHeight, dst, 24, ScaleKind::linear);
}

int TIL_BGR_SCALE(TIL_HANDLE handle, int srcWidth, int srcHeight, const unsigned char* src, int dstWidth, int dstHeight,
                  unsigned char** dst) {
  return scale_export(handle, srcWidth, srcHeight, src, dstWidth, dstHeight, dst, 24, ScaleKind::linear);
}

int TIL_RGBA_SCALE(TIL_HANDLE handle, int srcWidth, int srcHeight, const unsigned char* src, int dstWidth,
                   int dstHeight, unsigned char** dst) {
  return scale_export(handle, srcWidth, srcHeight, src, dstWidth, dstHeight, dst, 32, ScaleKind::linear);
}

int TIL_BGRA_SCALE(TIL_HANDLE handle, int srcWidth, int srcHeight, const unsigned char* src, int dstWidth,
                   int dstHeight, unsigned char** dst) {
  return TIL_RGBA_SCALE(handle, srcWidth, srcHeight, src, dstWidth, dstHeight, dst);
}

int TIL_GRAY_SCALE(TIL_HANDLE handle, int srcWidth, int srcHeight, const unsigned char* src, int dstWidth,
                   int dstHeight, unsigned char** dst) {
  return scale_export(handle, srcWidth, srcHeight, src, dstWidth, dstHeight, dst, 8, ScaleKind::linear);
}

int TIL_RGB_AA_SCALE(TIL_HANDLE handle, int srcWidth, int srcHeight, const unsigned char* src, int dstWidth,
                     int dstHeight, unsigned char** dst) {
  return scale_export(handle, srcWidth, srcHeight, src, dstWidth, dstHeight, dst, 24, ScaleKind::antialiased);
}

int TIL_BGR_AA_SCALE(TIL_HANDLE handle, int srcWidth, int srcHeight, const unsigned char* src, int dstWidth,
                     int dstHeight, unsigned char** dst) {
  return scale_export(handle, srcWidth, srcHeight, src, dstWidth, dstHeight, dst, 24, ScaleKind::antialiased);
}

int TIL_GRAY_AA_SCALE(TIL_HANDLE handle, int srcWidth, int srcHeight, const unsigned char* src, int dstWidth,
                      int dstHeight, unsigned char** dst) {
  return scale_export(handle, srcWidth, srcHeight, src, dstWidth, dstHeight, dst, 8, ScaleKind::antialiased);
}

int TIL_BW_SCALE(TIL_HANDLE handle, int srcWidth, int srcHeight, const unsigned char* src, int dstWidth, int dstHeight,
                 unsigned char** dst) {
  // The gray image in between must fit one block as well as the BW ones.
  return scale_export(handle, srcWidth, srcHeight, src, dstWidth, dstHeight, dst, 8, [&](const TIL_CONTEXT& context) {
    return scale_bw(context, src, srcWidth, srcHeight, dstWidth, dstHeight);
  });
}

int TIL_DIB_ROTATE(TIL_HANDLE handle, int format, int width, int height, const unsigned char* src, int angle,
                   int32_t* outWidth, int32_t* outHeight, unsigned char** dst) {
  return guarded([&] {
    const TIL_CONTEXT& context = checked_handle(handle);
    // A BW image is turned as gray, so the gray image must fit one block too.
    const int bits = bits_per_pixel(format);
    check_size(width, height, bits == 0 ? 32 : std::max(bits, 8));
    require(is_quarter_turn(angle), TIL_ERROR_ROTATE_ANGLE);
    check_pointer(src);
    check_pointer(outWidth);
    check_pointer(outHeight);
    check_pointer(dst);
    require(bits_per_pixel(format) != 0, TIL_ERROR_INVALID_DIB_FORMAT);
    Dib turned = rotate_image(context, static_cast<til_dib_format>(format), src, width, height, angle);
    *outWidth = turned.width;
    *outHeight = turned.height;
    hand_out(std::move(turned), dst);
  });
}

int TIL_GRAY_Thresh_Binary(TIL_HANDLE handle, int32_t threshold, int width, int height, unsigned char* data) {
  return guarded([&] {
    checked_handle(handle);
    check_size(width, height, 8);
    check_pointer(data);
    threshold_binary(data, width, height, threshold);
  });
}

int TIL_DIB_CLIP(TIL_HANDLE handle, int bitsPerPixel, int width, int height, const unsigned char* src, int x, int y,
                 int clipWidth, int clipHeight, unsigned char** dst) {
  return guarded([&] {
    checked_handle(handle);
    const int bits = is_clip_depth(bitsPerPixel) ? bitsPerPixel : 32;
    check_size(width, height, bits);
    check_size(clipWidth, clipHeight, bits);
    require(x >= 0 && x < width && y >= 0 && y < height, TIL_ERROR_INVALID_SIZE);
    require(clipWidth <= width - x && clipHeight <= height - y, TIL_ERROR_INVALID_SIZE);
    check_pointer(src);
    check_pointer(dst);
    require(is_clip_depth(bitsPerPixel), TIL_ERROR_INVALID_DIB_FORMAT);
    hand_out(clip_image(bitsPerPixel, src, width, height, x, y, clipWidth, clipHeight), dst);
  });
}

int TIL_DIB_PASTE(TIL_HANDLE handle, int format, int dstWidth, int dstHeight, unsigned char* dstImage, int x, int y,
                  int srcWidth, int srcHeight, const unsigned char* src) {
  return guarded([&] {
    const TIL_CONTEXT& context = checked_handle(handle);
    const int bits = paste_bits(format) != 0 ? paste_bits(format) : 24;
    check_size(dstWidth, dstHeight, bits);
    require(x >= 0 && x < dstWidth && y >= 0 && y < dstHeight, TIL_ERROR_INVALID_SIZE);
    check_size(srcWidth, srcHeight, bits);
    check_pointer(dstImage);
    check_pointer(src);
    require(paste_bits(format) != 0, TIL_ERROR_INVALID_DIB_FORMAT);
    paste_image(context, bits, dstImage, dstWidth, dstHeight, x, y, src, srcWidth, srcHeight);
  });
}
}
