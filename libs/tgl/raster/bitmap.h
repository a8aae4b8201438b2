// A 32-bit picture with blue in the lowest byte: the layout of cairo's RGB24 and of X11's 24-bit visuals.
#pragma once

#include <cstdint>
#include <vector>

namespace tgl {

// Borrowed rows, top-down: 3 bytes a pixel (blue, green, red as stored in a frame) or 4 (a Bitmap).
struct PixelRows {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  int bytes_per_pixel = 3;
};

class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width) * height) {}

  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return width_ * 4; }
  bool empty() const { return pixels_.empty(); }
  uint32_t* row(int y) { return pixels_.data() + std::size_t(y) * width_; }
  const uint32_t* row(int y) const { return pixels_.data() + std::size_t(y) * width_; }
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(pixels_.data()); }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(pixels_.data()); }
  void fill(uint32_t value) { pixels_.assign(pixels_.size(), value); }
  // A part that lies inside the picture.
  PixelRows part(int x, int y, int width, int height) const {
    return {bytes() + std::size_t(y) * stride() + std::size_t(x) * 4, width, height, stride(), 4};
  }
  PixelRows whole() const { return part(0, 0, width_, height_); }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
};

// Rows of ((width x bits + 31) / 32) x 4 bytes, the padding every frame carries.
inline int padded_stride(int width, int bits_per_pixel) { return int((int64_t(width) * bits_per_pixel + 31) / 32 * 4); }

}  // namespace tgl
