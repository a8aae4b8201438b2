// The size a video is shown at inside a display box.
#include "display_size.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

DisplaySize fit_display_size(int width, int height, int max_width, int max_height) {
  if (width <= 0 || height <= 0 || max_width <= 0 || max_height <= 0) return {max_width, max_height};
  const int divisor = std::gcd(width, height);
  const int step_width = width / divisor;
  const int step_height = height / divisor;
  // Exact fits are the whole multiples of the reduced proportions.
  const int steps = std::min(max_width / step_width, max_height / step_height);
  DisplaySize size{};
  if (steps >= 1) {
    size = {steps * step_width, steps * step_height};
  } else if (int64_t(max_width) * height <= int64_t(max_height) * width) {
    size = {max_width, std::max(1, int(int64_t(max_width) * height / width))};
  } else {
    size = {std::max(1, int(int64_t(max_height) * width / height)), max_height};
  }
  if (size.width >= 4) size.width -= size.width % 4;
  return size;
}
