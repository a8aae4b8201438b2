// The raw image convention and the library blocks images are handed out in.
#pragma once

#include <til/til.h>
#include <tul/tul.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace til {

// Bits of one pixel of a til_dib_format code; 0 for a code outside 0..7.
int bits_per_pixel(int format);

// Bytes of one row: ((width * bits + 31) / 32) * 4.
constexpr int64_t row_stride(int64_t width, int bits) { return (width * bits + 31) / 32 * 4; }

// height * stride, raising 2 when the image could not be one library block.
size_t image_bytes(int width, int height, int bits);

// True when width and height are at least 1 and the image fits one library block.
bool is_valid_size(int width, int height, int bits);

// The most pixels a loader decodes: far above any camera frame (4608 x 3456) or page
// rendering, far below what would exhaust memory. Files declaring more are refused from
// their header, before anything is allocated.
inline constexpr int64_t kMaxLoadedPixels = int64_t{1} << 28;
constexpr bool is_within_pixel_ceiling(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxLoadedPixels && height <= kMaxLoadedPixels / width;
}

// A zero-filled TUL_Alloc block, freed with TUL_Free unless released to a caller.
class LibraryBlock {
 public:
  LibraryBlock() = default;
  // Raises 9 when the block cannot be had.
  static LibraryBlock allocate(size_t bytes);

  uint8_t* data() const { return block_.get(); }
  explicit operator bool() const { return block_ != nullptr; }
  // Hands the block to the caller, who frees it with TUL_Free.
  unsigned char* release() { return block_.release(); }

 private:
  tul::Block<uint8_t> block_;
};

// A library block holding one image of the convention.
struct Dib {
  LibraryBlock pixels;
  int width = 0;
  int height = 0;
  int bits = 0;

  static Dib allocate(int width, int height, int bits);
  explicit operator bool() const { return static_cast<bool>(pixels); }
  size_t stride() const { return static_cast<size_t>(row_stride(width, bits)); }
  uint8_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * stride(); }
};

}  // namespace til
