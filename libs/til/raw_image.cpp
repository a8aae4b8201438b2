// Row strides, size limits and the library blocks raw images are handed out in.
#include "raw_image.h"

#include "failure.h"

#include <tul/tul.h>

#include <climits>
#include <cstdint>

namespace til {

int bits_per_pixel(int format) {
  switch (format) {
    case TIL_DIB_RGB:
    case TIL_DIB_BGR: return 24;
    case TIL_DIB_RGBA:
    case TIL_DIB_ARGB:
    case TIL_DIB_BGRA:
    case TIL_DIB_ABGR: return 32;
    case TIL_DIB_GRAY: return 8;
    case TIL_DIB_BW: return 1;
    default: return 0;
  }
}

bool is_valid_size(int width, int height, int bits) {
  // TUL_Alloc takes an int, so no image may exceed INT_MAX bytes.
  return width >= 1 && height >= 1 && row_stride(width, bits) * height <= INT_MAX;
}

size_t image_bytes(int width, int height, int bits) {
  require(is_valid_size(width, height, bits), TIL_ERROR_INVALID_SIZE);
  return static_cast<size_t>(row_stride(width, bits) * height);
}

LibraryBlock LibraryBlock::allocate(size_t bytes) {
  require(bytes <= INT_MAX, TIL_ERROR_OUT_OF_MEMORY);
  LibraryBlock result;
  result.block_.reset(static_cast<uint8_t*>(TUL_Alloc(static_cast<int>(bytes))));
  require(result.block_ != nullptr, TIL_ERROR_OUT_OF_MEMORY);
  return result;
}

Dib Dib::allocate(int width, int height, int bits) {
  return Dib{LibraryBlock::allocate(image_bytes(width, height, bits)), width, height, bits};
}

}  // namespace til
