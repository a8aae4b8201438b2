// The accelerated back end: Intel IPP's colour and resize libraries, loaded at
// run time from the system's library folders and called through their
// published C interface.
#pragma once

#include <til/til.h>

#include <filesystem>
#include <span>

namespace til {

namespace ipp {

using Status = int;  // 0 is success
struct Size {
  int width;
  int height;
};
struct Point {
  int x;
  int y;
};
constexpr int kInterpolationLinear = 2;
constexpr int kBorderReplicate = 1;
struct ResizeSpec;  // opaque, lives in a block sized by ResizeGetSize

using ColorToPlanes = Status (*)(const uint8_t* src, int src_step, uint8_t* dst_y, int dst_y_step, uint8_t* dst_cb_cr,
                                 int dst_cb_cr_step, Size roi);
using ColorCopy = Status (*)(const uint8_t* src, int src_step, uint8_t* dst, int dst_step, Size roi);
using OtsuThreshold = Status (*)(const uint8_t* src, int src_step, Size roi, uint8_t* threshold);
using ResizeGetSize = Status (*)(Size src, Size dst, int interpolation, unsigned antialiasing, int* spec_size,
                                 int* init_buffer_size);
using ResizeGetBufferSize = Status (*)(const ResizeSpec* spec, Size dst, unsigned channels, int* buffer_size);
using ResizeAntialiasingInit = Status (*)(Size src, Size dst, ResizeSpec* spec, uint8_t* init_buffer);
using ResizeLinearInit = Status (*)(Size src, Size dst, ResizeSpec* spec);
using Resize = Status (*)(const uint8_t* src, int src_step, uint8_t* dst, int dst_step, Point dst_offset, Size dst_size,
                          int border, const uint8_t* border_value, const ResizeSpec* spec, uint8_t* buffer);

}  // namespace ipp

// Module handles and the eighteen entry points, in the order the loader fills them.
struct IppLibrary {
  void* ippcc_module = nullptr;
  void* ippi_module = nullptr;

  ipp::ColorToPlanes rgb_to_ycbcr420 = nullptr;
  ipp::ColorToPlanes bgr_to_ycbcr420 = nullptr;
  ipp::ColorCopy ycbcr422_to_rgb = nullptr;
  ipp::ColorCopy ycbcr422_to_bgr = nullptr;
  ipp::ColorCopy gray_to_rgb = nullptr;
  ipp::ColorCopy rgb_to_gray = nullptr;
  ipp::OtsuThreshold otsu_threshold = nullptr;
  ipp::ColorCopy copy_ac4_c3 = nullptr;
  ipp::ResizeGetSize resize_get_size = nullptr;
  ipp::ResizeGetBufferSize resize_get_buffer_size = nullptr;
  ipp::ResizeAntialiasingInit resize_antialiasing_init = nullptr;
  ipp::Resize resize_antialiasing_c1 = nullptr;
  ipp::Resize resize_antialiasing_c3 = nullptr;
  ipp::Resize resize_antialiasing_c4 = nullptr;
  ipp::ResizeLinearInit resize_linear_init = nullptr;
  ipp::Resize resize_linear_c1 = nullptr;
  ipp::Resize resize_linear_c3 = nullptr;
  ipp::Resize resize_linear_c4 = nullptr;

  bool is_loaded() const { return ippi_module != nullptr && ippcc_module != nullptr && resize_linear_c4 != nullptr; }
};

// The folders the loader looks in. Never the working folder or a folder named by
// the environment: a library planted there must not run inside the program.
std::span<const std::filesystem::path> system_library_folders();

// Loads "libippcc.so" and "libippi.so" from the first of folders that holds each
// and looks up the entry points: 0, 35 when a library is missing (what did load
// stays until unload_ipp), 36 when an entry point is missing (both unloaded).
til_error load_ipp(IppLibrary& library, std::span<const std::filesystem::path> folders);

// Unloads what is loaded and forgets every entry point.
void unload_ipp(IppLibrary& library);

}  // namespace til
