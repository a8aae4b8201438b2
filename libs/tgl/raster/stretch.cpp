#include "raster/stretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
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

// One source row into the vertical sums: weights add up to 256, so 255 x 256 still fits 16 bits.
// Wider vector units, where the processor has them, halve the time of this pass.
__attribute__((target_clones("avx2", "default"))) void vertical_tap(const uint8_t* __restrict src, uint16_t weight,
                                                                    bool first, uint16_t* __restrict sum, int span) {
  if (first) {
    for (int j = 0; j < span; ++j) sum[j] = uint16_t(weight * src[j]);
  } else {
    for (int j = 0; j < span; ++j) sum[j] = uint16_t(sum[j] + weight * src[j]);
  }
}

// One output row from the vertical sums, laid out as four 16-bit lanes a pixel (blue, green, red, spare).
// The sums keep their 8 extra bits, so the picture is rounded once, here; the weights of the unused taps
// are zero. SSE2 is part of every x86-64 processor.
void horizontal_pass(const Taps& columns, const uint16_t* lanes, uint32_t* out, int width) {
  const __m128i half = _mm_set1_epi32(32768);
  for (int x = 0; x < width; ++x) {
    if (columns.count[x] == 0) continue;
    const uint16_t* w = &columns.weights[std::size_t(x) * columns.max_taps];
    const uint16_t* px = lanes + std::size_t(columns.first[x] - columns.lowest) * 4;
    __m128i sum = _mm_setzero_si128();
    for (int k = 0; k < columns.max_taps; ++k) {
      const __m128i value = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(px + 4 * k));
      const __m128i weight = _mm_set1_epi16(short(w[k]));
      const __m128i low = _mm_mullo_epi16(value, weight);
      const __m128i high = _mm_mulhi_epu16(value, weight);
      sum = _mm_add_epi32(sum, _mm_unpacklo_epi16(low, high));
    }
    sum = _mm_srli_epi32(_mm_add_epi32(sum, half), 16);
    const __m128i words = _mm_packs_epi32(sum, sum);
    out[x] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words))) | 0xFF000000u;
  }
}

// Three-channel sums spread to four lanes a pixel.
void spread_to_lanes(const uint16_t* sum, int pixels, uint16_t* lanes) {
  for (int i = 0; i < pixels; ++i) {
    lanes[4 * i] = sum[3 * i];
    lanes[4 * i + 1] = sum[3 * i + 1];
    lanes[4 * i + 2] = sum[3 * i + 2];
  }
}

// Unscaled: each output pixel is one source pixel.
void copy_window(const PixelRows& source, int ox, int oy, Bitmap& dst) {
  const int x0 = std::max(0, -ox), x1 = std::min(dst.width(), source.width - ox);
  for (int y = std::max(0, -oy); y < std::min(dst.height(), source.height - oy); ++y) {
    const uint8_t* src = source.pixels + std::size_t(y + oy) * source.stride + std::size_t(x0 + ox) * source.bytes_per_pixel;
    uint32_t* out = dst.row(y);
    if (source.bytes_per_pixel == 4) {
      std::memcpy(out + x0, src, std::size_t(std::max(0, x1 - x0)) * 4);
      continue;
    }
    for (int x = x0; x < x1; ++x, src += 3) out[x] = 0xFF000000u | uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0];
  }
}

bool covers(const Taps& taps) {
  return std::find(taps.count.begin(), taps.count.end(), 0) == taps.count.end();
}

void stretch(const PixelRows& source, int zoomed_width, int zoomed_height, int ox, int oy, Bitmap& dst) {
  if (source.width <= 0 || source.height <= 0 || zoomed_width <= 0 || zoomed_height <= 0) {
    dst.fill(0);
    return;
  }
  if (zoomed_width == source.width && zoomed_height == source.height) {
    dst.fill(0);
    copy_window(source, ox, oy, dst);
    return;
  }
  const Taps columns = make_taps(source.width, zoomed_width, ox, dst.width());
  const Taps rows = make_taps(source.height, zoomed_height, oy, dst.height());
  // Black where the picture does not reach; a picture that fills the window overwrites every pixel.
  if (!covers(columns) || !covers(rows)) dst.fill(0);
  if (columns.highest <= columns.lowest) return;

  const int bpp = source.bytes_per_pixel;
  const int span = (columns.highest - columns.lowest) * bpp;
  // Room for the zero-weighted taps that pad the last columns.
  const int pixels = columns.highest - columns.lowest;
  std::vector<uint16_t> sum(std::size_t(pixels + columns.max_taps) * 4, 0);
  std::vector<uint16_t> spread(bpp == 3 ? sum.size() : 0, 0);
  for (int y = 0; y < dst.height(); ++y) {
    const int n = rows.count[y];
    if (n == 0) continue;
    const uint16_t* wy = &rows.weights[std::size_t(y) * rows.max_taps];
    for (int k = 0; k < n; ++k) {
      const uint8_t* src = source.pixels + std::size_t(rows.first[y] + k) * source.stride + columns.lowest * bpp;
      vertical_tap(src, wy[k], k == 0, sum.data(), span);
    }
    if (bpp == 3) spread_to_lanes(sum.data(), pixels, spread.data());
    horizontal_pass(columns, bpp == 3 ? spread.data() : sum.data(), dst.row(y), dst.width());
  }
}

}  // namespace

void stretch_window(const PixelRows& source, int zoomed_width, int zoomed_height, int ox, int oy, Bitmap& dst) {
  stretch(source, zoomed_width, zoomed_height, ox, oy, dst);
}

void stretch_whole(const PixelRows& source, Bitmap& dst) { stretch(source, dst.width(), dst.height(), 0, 0, dst); }

}  // namespace tgl
