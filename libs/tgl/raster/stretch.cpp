// The area-averaging stretch in fixed point, with SSE2 passes and wider vectors where present.
#include "raster/stretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <vector>

namespace tgl {

namespace {

// Vertical weights add up to 128, so the vertical sums (at most 255 x 128) fit signed 16 bits for
// SSE2's multiply-add; horizontal weights add up to 256. The picture is rounded once, at the end.
constexpr int kVerticalOne = 128;
constexpr int kHorizontalOne = 256;
constexpr int kFinalShift = 15;

// Source taps of every output index along one axis; the taps are padded to an even count with zero weights.
struct Taps {
  int max_taps = 0;
  std::vector<int> first;
  std::vector<int> count;
  std::vector<uint16_t> weights;
  int lowest = 0;   // first source index used
  int highest = 0;  // one past the last source index used
};

void quantize(const double* real, int n, int one, uint16_t* out) {
  int sum = 0;
  int largest = 0;
  for (int k = 0; k < n; ++k) {
    out[k] = static_cast<uint16_t>(std::lround(real[k] * one));
    sum += out[k];
    if (out[k] > out[largest]) largest = k;
  }
  out[largest] = static_cast<uint16_t>(out[largest] + (one - sum));
}

Taps make_taps(int source_n, int zoomed_n, int offset, int out_n, int one) {
  Taps taps;
  const double scale = double(source_n) / zoomed_n;
  taps.max_taps = scale >= 1.0 ? int(std::ceil(scale)) + 1 : 2;
  taps.max_taps += taps.max_taps % 2;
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
    quantize(real.data(), n, one, &taps.weights[std::size_t(i) * taps.max_taps]);
    taps.lowest = std::min(taps.lowest, first);
    taps.highest = std::max(taps.highest, first + n);
  }
  return taps;
}

// One source row into the vertical sums.
// Wider vector units, where the processor has them, halve the time of this pass.
__attribute__((target_clones("avx2", "default"))) void vertical_tap(const uint8_t* __restrict src, uint16_t weight,
                                                                    bool first, uint16_t* __restrict sum, int span) {
  if (first) {
    for (int j = 0; j < span; ++j) sum[j] = uint16_t(weight * src[j]);
  } else {
    for (int j = 0; j < span; ++j) sum[j] = uint16_t(sum[j] + weight * src[j]);
  }
}

// The horizontal weights of every output pixel as vectors for SSE2's multiply-add: for each pair of taps,
// the two weights alternating four times (one pair a lane of blue, green, red and spare).
std::vector<int16_t> paired_weights(const Taps& columns) {
  const int pairs = columns.max_taps / 2;
  std::vector<int16_t> paired(columns.count.size() * std::size_t(pairs) * 8);
  for (std::size_t x = 0; x < columns.count.size(); ++x) {
    const uint16_t* w = &columns.weights[x * columns.max_taps];
    int16_t* out = &paired[x * pairs * 8];
    for (int p = 0; p < pairs; ++p) {
      for (int lane = 0; lane < 4; ++lane) {
        out[8 * p + 2 * lane] = int16_t(w[2 * p]);
        out[8 * p + 2 * lane + 1] = int16_t(w[2 * p + 1]);
      }
    }
  }
  return paired;
}

// One output row from the vertical sums, laid out as four 16-bit lanes a pixel (blue, green, red,
// spare). Two taps at a time: their lanes are interleaved so that one multiply-add sums both per
// channel. SSE2 is part of every x86-64 processor.
void horizontal_pass(const Taps& columns, const std::vector<int16_t>& paired, const uint16_t* lanes, uint32_t* out,
                     int width) {
  const int pairs = columns.max_taps / 2;
  const __m128i half = _mm_set1_epi32(1 << (kFinalShift - 1));
  for (int x = 0; x < width; ++x) {
    if (columns.count[x] == 0) continue;
    const uint16_t* px = lanes + std::size_t(columns.first[x] - columns.lowest) * 4;
    const int16_t* w = &paired[std::size_t(x) * pairs * 8];
    __m128i sum = _mm_setzero_si128();
    for (int p = 0; p < pairs; ++p) {
      const __m128i two_taps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + 8 * p));
      const __m128i by_channel = _mm_unpacklo_epi16(two_taps, _mm_srli_si128(two_taps, 8));
      const __m128i weights = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 8 * p));
      sum = _mm_add_epi32(sum, _mm_madd_epi16(by_channel, weights));
    }
    sum = _mm_srai_epi32(_mm_add_epi32(sum, half), kFinalShift);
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
    const uint8_t* src =
        source.pixels + std::size_t(y + oy) * source.stride + std::size_t(x0 + ox) * source.bytes_per_pixel;
    uint32_t* out = dst.row(y);
    if (source.bytes_per_pixel == 4) {
      std::memcpy(out + x0, src, std::size_t(std::max(0, x1 - x0)) * 4);
      continue;
    }
    for (int x = x0; x < x1; ++x, src += 3)
      out[x] = 0xFF000000u | uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0];
  }
}

bool covers(const Taps& taps) { return std::find(taps.count.begin(), taps.count.end(), 0) == taps.count.end(); }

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
  const Taps columns = make_taps(source.width, zoomed_width, ox, dst.width(), kHorizontalOne);
  const Taps rows = make_taps(source.height, zoomed_height, oy, dst.height(), kVerticalOne);
  const std::vector<int16_t> paired = paired_weights(columns);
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
    horizontal_pass(columns, paired, bpp == 3 ? spread.data() : sum.data(), dst.row(y), dst.width());
  }
}

}  // namespace

void stretch_window(const PixelRows& source, int zoomed_width, int zoomed_height, int ox, int oy, Bitmap& dst) {
  stretch(source, zoomed_width, zoomed_height, ox, oy, dst);
}

void stretch_whole(const PixelRows& source, Bitmap& dst) { stretch(source, dst.width(), dst.height(), 0, 0, dst); }

}  // namespace tgl
