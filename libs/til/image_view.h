// A borrowed image: pixel rows of one layout at a given row step.
#pragma once

#include "raw_image.h"

#include <cstddef>
#include <cstdint>

namespace til {

struct ImageView {
  const uint8_t* data;
  int width;
  int height;
  size_t step;  // bytes from one row to the next

  const uint8_t* row(int y) const { return data + static_cast<size_t>(y) * step; }
};

// A view of a raw image of the convention, rows at its stride.
inline ImageView dib_view(const uint8_t* data, int width, int height, int bits) {
  return ImageView{data, width, height, static_cast<size_t>(row_stride(width, bits))};
}

inline ImageView dib_view(const Dib& dib) { return dib_view(dib.pixels.data(), dib.width, dib.height, dib.bits); }

}  // namespace til
