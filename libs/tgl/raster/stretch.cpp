#include "raster/stretch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tgl {

namespace {

constexpr int kWeightOne = 256;

// Source taps of every output index along one axis; weights add up to kWeightOne.
struct Taps {
  int max_taps = 0;
  std::vector<int> first;
  std::vector<int> count;
  std::vector<uint16_t> weights;
  int lowest = 0;   // first source index used
  int highest = 0;  // one past the last source index used
};

void quantize(const double* real, int n, uint16_t* out) {
  int sum = 0;
  int largest = 0;
  for (int k = 0; k < n; ++k) {
    out[k] = static_cast<uint16_t>(std::lround(real[k] * kWeightOne));
    sum += out[k];
    if (out[k] > out[largest]) largest = k;
  }
  out[largest] = static_cast<uint16_t>(out[largest] + (kWeightOne - sum));
}

Taps make_taps(int source_n, int zoomed_n, int offset, int out_n) {
  Taps taps;
  const double scale = double(source_n) / zoomed_n;
  taps.max_taps = scale >= 1.0 ? int(std::ceil(scale)) + 1 : 2;
  taps.first.assign(out_n, 0);
  taps.count.assign(out_n, 0);
  taps.weights.assign(std::size_t(out_n) * taps.max_taps, 0);
  taps.lowest = source_n;
  taps.highest = 0;
  std::vector<double> real(taps.max_taps);
  for (int i = 0; i < out_n; ++i) {
    const int64_t z = int64_t(i) + offset;
    if (z < 0 || z >= zoomed_n) continue;
    int first = 0;
    int n = 0;
    if (scale >= 1.0) {
      // Box filter: the output pixel averages the source area it covers.
      const double a = double(z) * scale;
      const double b = std::min(double(z + 1) * scale, double(source_n));
      first = std::min(int(a), source_n - 1);
      const int last = std::max(first + 1, std::min(int(std::ceil(b)), source_n));
      n = std::min(last - first, taps.max_taps);
      for (int k = 0; k < n; ++k) {
        const double lo = std::max(a, double(first + k));
        const double hi = std::min(b, double(first + k + 1));
        real[k] = std::max(0.0, hi - lo) / (b - a);
      }
    } else {
      // Magnification: linear between the two nearest source pixels.
      const double c = (double(z) + 0.5) * scale - 0.5;
      const int left = int(std::floor(c));
      const double f = c - left;
      first = std::clamp(left, 0, source_n - 1);
      const int second = std::clamp(left + 1, 0, source_n - 1);
      if (second == first) {
        n = 1;
        real[0] = 1.0;
      } else {
        n = 2;
        real[0] = 1.0 - f;
        real[1] = f;
      }
    }
    taps.first[i] = first;
    taps.count[i] = n;
    quantize(real.data(), n, &taps.weights[std::size_t(i) * taps.max_taps]);
    taps.lowest = std::min(taps.lowest, first);
    taps.highest = std::max(taps.highest, first + n);
  }
  return taps;
}

void stretch(const PixelRows& source, int zoomed_width, int zoomed_height, int ox, int oy, Bitmap& dst) {
  dst.fill(0);
  if (source.width <= 0 || source.height <= 0 || zoomed_width <= 0 || zoomed_height <= 0) return;
  const Taps columns = make_taps(source.width, zoomed_width, ox, dst.width());
  const Taps rows = make_taps(source.height, zoomed_height, oy, dst.height());
  if (columns.highest <= columns.lowest) return;

  const int bpp = source.bytes_per_pixel;
  const int span = (columns.highest - columns.lowest) * bpp;
  std::vector<uint16_t> sum(span);
  for (int y = 0; y < dst.height(); ++y) {
    const int n = rows.count[y];
    if (n == 0) continue;
    const uint16_t* wy = &rows.weights[std::size_t(y) * rows.max_taps];
    // Vertical pass: weights add up to 256, so 255 x 256 still fits 16 bits.
    for (int k = 0; k < n; ++k) {
      const uint8_t* src = source.pixels + std::size_t(rows.first[y] + k) * source.stride + columns.lowest * bpp;
      const uint16_t w = wy[k];
      if (k == 0) {
        for (int j = 0; j < span; ++j) sum[j] = uint16_t(w * src[j]);
      } else {
        for (int j = 0; j < span; ++j) sum[j] = uint16_t(sum[j] + w * src[j]);
      }
    }

    uint32_t* out = dst.row(y);
    for (int x = 0; x < dst.width(); ++x) {
      const int m = columns.count[x];
      if (m == 0) continue;
      const uint16_t* wx = &columns.weights[std::size_t(x) * columns.max_taps];
      // The vertical sums keep their 8 extra bits, so the picture is rounded once, here.
      const uint16_t* px = sum.data() + (columns.first[x] - columns.lowest) * bpp;
      uint32_t b = 0, g = 0, r = 0;
      for (int k = 0; k < m; ++k, px += bpp) {
        b += wx[k] * px[0];
        g += wx[k] * px[1];
        r += wx[k] * px[2];
      }
      out[x] = 0xFF000000u | (((r + 32768) >> 16) << 16) | (((g + 32768) >> 16) << 8) | ((b + 32768) >> 16);
    }
  }
}

}  // namespace

void stretch_window(const PixelRows& source, int zoomed_width, int zoomed_height, int ox, int oy, Bitmap& dst) {
  stretch(source, zoomed_width, zoomed_height, ox, oy, dst);
}

void stretch_whole(const PixelRows& source, Bitmap& dst) { stretch(source, dst.width(), dst.height(), 0, 0, dst); }

}  // namespace tgl
