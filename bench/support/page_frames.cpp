// Camera-like BGR24 frames for the benchmarks.
#include <bench_support/page_frames.h>

#include <algorithm>

namespace bench_support {

// Builds the frames pixel by pixel from one fixed-seed generator that runs on from frame to frame,
// so the noise differs between frames yet equal arguments give identical data.
std::vector<std::vector<uint8_t>> page_frames(int width, int height, int count) {
  std::vector<std::vector<uint8_t>> all(std::size_t(count), std::vector<uint8_t>(std::size_t(width) * 3 * height));
  uint32_t noise = 12345;
  for (int f = 0; f < count; ++f) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        noise = noise * 1664525u + 1013904223u;
        const int shifted = x + f * 3;
        // Ink is 9 pixels wide every 99, in alternate bands of 24 rows; the stroke at x 99 to 107
        // in frame 0 is at 96 to 104 in frame 1.
        const bool ink = ((shifted / 9) % 11 == 0) && ((y / 24) % 2 == 0);
        const int base = ink ? 40 : 200 - (shifted + y) / 40;
        uint8_t* pixel = &all[f][(std::size_t(y) * width + x) * 3];
        pixel[0] = uint8_t(std::clamp(base + int(noise >> 29), 0, 255));
        pixel[1] = uint8_t(std::clamp(base + 5 + int((noise >> 26) & 7), 0, 255));
        pixel[2] = uint8_t(std::clamp(base + 10 + int((noise >> 23) & 7), 0, 255));
      }
    }
  }
  return all;
}

}  // namespace bench_support
