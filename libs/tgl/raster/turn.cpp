// Quarter turns in cache-sized blocks, half turns, and copies into 24-bit frame rows.
#include "raster/turn.h"

#include <algorithm>
#include <cstring>

namespace tgl {

namespace {

// Blocks keep both the reads and the scattered writes of a quarter turn inside the cache.
constexpr int kBlock = 32;

void quarter_turn(const Bitmap& source, bool clockwise, Bitmap& dst) {
  const int w = source.width();
  const int h = source.height();
  for (int by = 0; by < h; by += kBlock) {
    for (int bx = 0; bx < w; bx += kBlock) {
      const int ey = std::min(by + kBlock, h);
      const int ex = std::min(bx + kBlock, w);
      for (int y = by; y < ey; ++y) {
        const uint32_t* src = source.row(y);
        for (int x = bx; x < ex; ++x) {
          // Clockwise: source (x, y) lands at (h - 1 - y, x); counter-clockwise at (y, w - 1 - x).
          if (clockwise) {
            dst.row(x)[h - 1 - y] = src[x];
          } else {
            dst.row(w - 1 - x)[y] = src[x];
          }
        }
      }
    }
  }
}

}  // namespace

void turn(const Bitmap& source, int degrees, Bitmap& dst) {
  if (degrees == 90 || degrees == 270) {
    if (dst.width() != source.height() || dst.height() != source.width()) dst = Bitmap(source.height(), source.width());
    quarter_turn(source, degrees == 90, dst);
    return;
  }
  if (dst.width() != source.width() || dst.height() != source.height()) dst = Bitmap(source.width(), source.height());
  const int w = source.width();
  for (int y = 0; y < source.height(); ++y) {
    const uint32_t* src = source.row(y);
    uint32_t* out = dst.row(y);
    if (degrees == 180) {
      out = dst.row(source.height() - 1 - y);
      for (int x = 0; x < w; ++x) out[w - 1 - x] = src[x];
    } else {
      std::memcpy(out, src, std::size_t(w) * 4);
    }
  }
}

void copy_to_rows24(const Bitmap& source, int x, int y, uint8_t* rows, int width, int height, int stride) {
  for (int r = 0; r < height; ++r) {
    uint8_t* out = rows + std::size_t(r) * stride;
    const int sy = y + r;
    if (sy < 0 || sy >= source.height()) {
      std::memset(out, 0, std::size_t(width) * 3);
      continue;
    }
    const uint32_t* src = source.row(sy);
    for (int c = 0; c < width; ++c) {
      const int sx = x + c;
      const uint32_t p = (sx >= 0 && sx < source.width()) ? src[sx] : 0;
      out[3 * c] = uint8_t(p);
      out[3 * c + 1] = uint8_t(p >> 8);
      out[3 * c + 2] = uint8_t(p >> 16);
    }
  }
}

}  // namespace tgl
