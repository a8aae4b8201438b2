// A stand-in for the accelerated libraries: every entry point the back end
// loads, answering with FAKE_IPP_STATUS and, on success, filling each output
// pixel byte with fake_ipp_mark so a test sees which back end wrote it.
#include <cstdint>
#include <cstring>

namespace {

// Fixed when the library is built, so a succeeding and a failing library are two builds of this
// source.
constexpr int kStatus = FAKE_IPP_STATUS;

// Passed by value across the C interface, so the two ints and their order have to match what the
// caller passes. The same holds for Point.
struct Size {
  int width;
  int height;
};
struct Point {
  int x;
  int y;
};

// Writes only the pixel bytes of each row and leaves the rest of the step alone, so padding stays
// as the caller made it. With a failing status nothing is written at all.
int fill(uint8_t* dst, int dst_step, Size roi, int channels) {
  if (kStatus == 0)
    for (int y = 0; y < roi.height; ++y)
      std::memset(dst + static_cast<long>(y) * dst_step, 0xA5, static_cast<size_t>(roi.width) * channels);
  return kStatus;
}

}  // namespace

// C linkage keeps the names unmangled and default visibility exports them, so they can be looked
// up by name at run time.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT int ippiRGBToYCbCr420_8u_C3P2R(const uint8_t*, int, uint8_t* y, int y_step, uint8_t* c, int c_step,
                                           Size roi) {
  // The chroma plane has half the rows, each as many bytes wide as a luma row because Cb and Cr
  // alternate in it.
  fill(c, c_step, {roi.width, roi.height / 2}, 1);
  return fill(y, y_step, roi, 1);
}
FAKE_EXPORT int ippiBGRToYCbCr420_8u_C3P2R(const uint8_t* s, int ss, uint8_t* y, int y_step, uint8_t* c, int c_step,
                                           Size roi) {
  return ippiRGBToYCbCr420_8u_C3P2R(s, ss, y, y_step, c, c_step, roi);
}
FAKE_EXPORT int ippiYCbCr422ToRGB_8u_C2C3R(const uint8_t*, int, uint8_t* d, int d_step, Size roi) {
  return fill(d, d_step, roi, 3);
}
FAKE_EXPORT int ippiYCbCr422ToBGR_8u_C2C3R(const uint8_t*, int, uint8_t* d, int d_step, Size roi) {
  return fill(d, d_step, roi, 3);
}
FAKE_EXPORT int ippiGrayToRGB_8u_C1C3R(const uint8_t*, int, uint8_t* d, int d_step, Size roi) {
  return fill(d, d_step, roi, 3);
}
FAKE_EXPORT int ippiRGBToGray_8u_C3C1R(const uint8_t*, int, uint8_t* d, int d_step, Size roi) {
  return fill(d, d_step, roi, 1);
}
// The threshold is set even when the status reports failure, so only the status tells the caller
// whether to use it.
FAKE_EXPORT int ippiComputeThreshold_Otsu_8u_C1R(const uint8_t*, int, Size, uint8_t* threshold) {
  *threshold = 0x7F;
  return kStatus;
}
FAKE_EXPORT int ippiCopy_8u_AC4C3R(const uint8_t*, int, uint8_t* d, int d_step, Size roi) {
  return fill(d, d_step, roi, 3);
}
// Reports small fixed sizes and succeeds whatever the status, as do the other resize preparations.
// In a failing build the error therefore comes from the resize call itself.
FAKE_EXPORT int ippiResizeGetSize_8u(Size, Size, int, unsigned, int* spec_size, int* init_size) {
  *spec_size = 64;
  *init_size = 16;
  return 0;
}
FAKE_EXPORT int ippiResizeGetBufferSize_8u(const void*, Size, unsigned, int* buffer_size) {
  *buffer_size = 32;
  return 0;
}
// Leaves the spec untouched, which works because the resize functions below never read it.
FAKE_EXPORT int ippiResizeLinearInit_8u(Size, Size, void*) { return 0; }
FAKE_EXPORT int ippiResizeAntialiasingLinearInit(Size, Size, void*, uint8_t*) { return 0; }

// Defines one resize entry point that ignores source, offset, border and spec and marks the whole
// destination size.
#define FAKE_RESIZE(name, channels)                                                                            \
  FAKE_EXPORT int name(const uint8_t*, int, uint8_t* d, int d_step, Point, Size dst_size, int, const uint8_t*, \
                       const void*, uint8_t*) {                                                                \
    return fill(d, d_step, dst_size, channels);                                                                \
  }

// With FAKE_IPP_INCOMPLETE defined, ippiResizeLinear_8u_C4R alone is left out, giving a library
// that loads but lacks one name.
FAKE_RESIZE(ippiResizeLinear_8u_C1R, 1)
FAKE_RESIZE(ippiResizeLinear_8u_C3R, 3)
FAKE_RESIZE(ippiResizeAntialiasing_8u_C1R, 1)
FAKE_RESIZE(ippiResizeAntialiasing_8u_C3R, 3)
FAKE_RESIZE(ippiResizeAntialiasing_8u_C4R, 4)
#ifndef FAKE_IPP_INCOMPLETE
FAKE_RESIZE(ippiResizeLinear_8u_C4R, 4)
#endif
