// Argument checks shared by the exported image functions, each raising the
// code the library gives for it.
#pragma once

#include "failure.h"
#include "handle.h"
#include "raw_image.h"

namespace til {

inline TIL_CONTEXT& checked_handle(TIL_HANDLE handle) {
  require(handle != nullptr, TIL_ERROR_INVALID_HANDLE);
  return *handle;
}

// Width and height of at least 1, and an image of this size fits one block.
inline void check_size(int width, int height, int bits) {
  require(is_valid_size(width, height, bits), TIL_ERROR_INVALID_SIZE);
}

// A source row step of at least one row of pixels, so no row reaches into the next.
inline void check_row_step(int width, int bytes_per_pixel, int step) {
  require(step >= 1 && static_cast<int64_t>(step) >= static_cast<int64_t>(width) * bytes_per_pixel,
          TIL_ERROR_INVALID_SIZE);
}

inline void check_pointer(const void* pointer) { require(pointer != nullptr, TIL_ERROR_NULL_POINTER); }

// Gives a finished image to the caller, who frees it with TUL_Free.
inline void hand_out(Dib image, unsigned char** dst) {
  if (image) *dst = image.pixels.release();
}

}  // namespace til
