// What the fuzz targets share: a started handle, the input as a file, and a
// bound on the pixels a target decodes so that every run stays quick.
#pragma once

#include <til/til.h>
#include <tul/tul.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

TIL_HANDLE handle();

// The input written to a file of this process; its UTF-16 path.
const char16_t* input_as_file(const uint8_t* data, size_t size);

constexpr int64_t kMostPixels = 16 * 1024 * 1024;

inline bool is_small_enough(int width, int height) {
  return width > 0 && height > 0 && int64_t{width} * height <= kMostPixels;
}

inline void free_block(unsigned char* block) { TUL_Free(block); }

}  // namespace fuzz
