// Exported pixel-format conversions.
#include "conversion_steps.h"
#include "export_checks.h"

using namespace til;

namespace {

// (handle, width, height, src, dst): checks, then dst is NULL until the step succeeds.
template <class Step>
int convert_image(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst, int in_bits,
                  int out_bits, Step step) {
  return guarded([&] {
    const TIL_CONTEXT& context = checked_handle(handle);
    check_size(width, height, in_bits);
    check_size(width, height, out_bits);
    check_pointer(src);
    check_pointer(dst);
    *dst = nullptr;
    hand_out(step(context), dst);
  });
}

// (handle, width, height, srcStride, src, dst): the source rows are srcStride bytes apart.
template <class Step>
int convert_strided_image(TIL_HANDLE handle, int width, int height, int srcStride, const unsigned char* src,
                          unsigned char** dst, int in_bytes_per_pixel, int out_bits, Step step) {
  return guarded([&] {
    const TIL_CONTEXT& context = checked_handle(handle);
    check_size(width, height, out_bits);
    check_row_step(width, in_bytes_per_pixel, srcStride);
    check_pointer(src);
    check_pointer(dst);
    *dst = nullptr;
    hand_out(step(context, static_cast<size_t>(srcStride)), dst);
  });
}

bool is_24_bit_colour(int format) { return format == TIL_DIB_RGB || format == TIL_DIB_BGR; }

}  // namespace

extern "C" {

int TIL_DIB_To_NV12(TIL_HANDLE handle, int format, int width, int height, const unsigned char* src,
                    unsigned char* const* planes, const int* strides) {
  return guarded([&] {
    const TIL_CONTEXT& context = checked_handle(handle);
    check_size(width, height, 24);
    check_pointer(src);
    check_pointer(planes);
    check_pointer(strides);
    require(is_24_bit_colour(format), TIL_ERROR_INVALID_DIB_FORMAT);
    check_pointer(planes[0]);
    check_pointer(planes[1]);
    require(strides[0] >= width && strides[1] >= width + width % 2, TIL_ERROR_INVALID_SIZE);
    dib_to_nv12(context, static_cast<til_dib_format>(format), src, width, height, planes, strides);
  });
}

int TIL_YUY2_To_DIB(TIL_HANDLE handle, int width, int height, const unsigned char* yuy2, int format,
                    unsigned char** dst) {
  return guarded([&] {
    const TIL_CONTEXT& context = checked_handle(handle);
    check_size(width, height, 24);
    check_pointer(yuy2);
    require(is_24_bit_colour(format), TIL_ERROR_INVALID_DIB_FORMAT);
    check_pointer(dst);
    hand_out(yuy2_to_24(context, yuy2, width, height, static_cast<til_dib_format>(format)), dst);
  });
}

int TIL_RGBA_To_RGB(TIL_HANDLE handle, int width, int height, int srcStride, const unsigned char* src,
                    unsigned char** dst) {
  return convert_strided_image(
      handle, width, height, srcStride, src, dst, 4, 24,
      [&](const TIL_CONTEXT& context, size_t step) { return drop_fourth_byte(context, src, width, height, step); });
}

int TIL_BGRA_To_BGR(TIL_HANDLE handle, int width, int height, int srcStride, const unsigned char* src,
                    unsigned char** dst) {
  return convert_strided_image(handle, width, height, srcStride, src, dst, 4, 24, [&](const TIL_CONTEXT&, size_t step) {
    return drop_fourth_byte(src, width, height, step);
  });
}

int TIL_GRAYA_To_GRAY(TIL_HANDLE handle, int width, int height, int srcStride, const unsigned char* src,
                      unsigned char** dst) {
  return convert_strided_image(handle, width, height, srcStride, src, dst, 2, 8, [&](const TIL_CONTEXT&, size_t step) {
    return graya_to_gray(src, width, height, step);
  });
}

int TIL_RGB_To_BGR(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst) {
  return convert_image(handle, width, height, src, dst, 24, 24,
                       [&](const TIL_CONTEXT&) { return swap_red_blue_24(src, width, height); });
}

int TIL_BGR_To_RGB(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst) {
  return TIL_RGB_To_BGR(handle, width, height, src, dst);
}

int TIL_RGB_To_RGBA(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst) {
  return convert_image(handle, width, height, src, dst, 24, 32,
                       [&](const TIL_CONTEXT&) { return append_opaque_alpha(src, width, height); });
}

int TIL_BGR_To_BGRA(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst) {
  return TIL_RGB_To_RGBA(handle, width, height, src, dst);
}

int TIL_RGBA_To_BGRA(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst) {
  return convert_image(handle, width, height, src, dst, 32, 32,
                       [&](const TIL_CONTEXT&) { return swap_red_blue_32(src, width, height); });
}

int TIL_BGRA_To_ARGB(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst) {
  return convert_image(handle, width, height, src, dst, 32, 32,
                       [&](const TIL_CONTEXT&) { return bgra_to_argb(src, width, height); });
}

int TIL_BGR_To_GRAY(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst) {
  return convert_image(handle, width, height, src, dst, 24, 8,
                       [&](const TIL_CONTEXT&) { return bgr_to_gray(src, width, height); });
}

int TIL_RGB_To_GRAY(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst) {
  return convert_image(handle, width, height, src, dst, 24, 8,
                       [&](const TIL_CONTEXT& context) { return rgb_to_gray(context, src, width, height); });
}

int TIL_GRAY_To_RGB(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst) {
  return convert_image(handle, width, height, src, dst, 8, 24,
                       [&](const TIL_CONTEXT& context) { return gray_to_24(context, src, width, height); });
}

int TIL_GRAY_To_BGR(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst) {
  return convert_image(handle, width, height, src, dst, 8, 24,
                       [&](const TIL_CONTEXT&) { return gray_to_24(src, width, height); });
}

int TIL_BW_To_GRAY(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst) {
  return convert_image(handle, width, height, src, dst, 1, 8,
                       [&](const TIL_CONTEXT&) { return expand_bw(src, width, height); });
}

int TIL_BW_To_RGB(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst) {
  return convert_image(handle, width, height, src, dst, 1, 24,
                       [&](const TIL_CONTEXT& context) { return bw_to_24(context, src, width, height); });
}

int TIL_BW_To_BGR(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst) {
  return TIL_BW_To_RGB(handle, width, height, src, dst);
}

int TIL_GRAY_To_BW(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst) {
  return convert_image(handle, width, height, src, dst, 8, 1,
                       [&](const TIL_CONTEXT& context) { return pack_otsu(context, src, width, height); });
}

int TIL_BGR_To_BW(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst) {
  return convert_image(handle, width, height, src, dst, 24, 1,
                       [&](const TIL_CONTEXT& context) { return bgr_to_bw(context, src, width, height); });
}

int TIL_RGB_To_BW(TIL_HANDLE handle, int width, int height, const unsigned char* src, unsigned char** dst) {
  return convert_image(handle, width, height, src, dst, 24, 1,
                       [&](const TIL_CONTEXT& context) { return rgb_to_bw(context, src, width, height); });
}
}
