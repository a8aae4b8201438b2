// Bilinear sampling, four pixels at once where SSE4.1 allows; positions of perspective warps made cheaply.
#include "perspective_warp.h"

#include "large_pictures.h"

#include <opencv2/core/utility.hpp>

#include <smmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace jwapp {
namespace {

constexpr int kWeightBits = 2 * kPositionBits;

std::uint32_t load4(const uchar* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// One output row. Where all four neighbours lie inside and a fourth byte may be read past
// each, they are blended as 16-bit lanes; elsewhere each is clamped to the picture.
void sample_row(const cv::Mat& picture, const int* xs, const int* ys, uchar* out, int count) {
  const int max_x = picture.cols - 1, max_y = picture.rows - 1;
  // Columns whose right neighbour and the byte past it are inside.
  const unsigned inner_x = unsigned(std::max(0, max_x - 1));
  const std::size_t step = picture.step;
  const uchar* data = picture.data;
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi32(1 << (kWeightBits - 1));
  for (int i = 0; i < count; ++i, out += 3) {
    const int x = xs[i] >> kPositionBits, y = ys[i] >> kPositionBits;
    const int fx = xs[i] & (kPositionSteps - 1), fy = ys[i] & (kPositionSteps - 1);
    const int w00 = (kPositionSteps - fx) * (kPositionSteps - fy), w01 = fx * (kPositionSteps - fy);
    const int w10 = (kPositionSteps - fx) * fy, w11 = fx * fy;
    if (unsigned(x) < inner_x && unsigned(y) < unsigned(max_y) && i + 1 < count) {
      const uchar* a = data + std::size_t(y) * step + std::size_t(x) * 3;
      const uchar* c = a + step;
      // Rows a hairline below are needed by the next output rows: fetched while this one blends.
      _mm_prefetch(reinterpret_cast<const char*>(c + 2 * step), _MM_HINT_T0);
      const __m128i top = _mm_unpacklo_epi8(
          _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(load4(a))), _mm_cvtsi32_si128(int(load4(a + 3)))), zero);
      const __m128i bottom = _mm_unpacklo_epi8(
          _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(load4(c))), _mm_cvtsi32_si128(int(load4(c + 3)))), zero);
      __m128i sum = _mm_add_epi32(_mm_madd_epi16(top, _mm_set1_epi32((w01 << 16) | w00)),
                                  _mm_madd_epi16(bottom, _mm_set1_epi32((w11 << 16) | w10)));
      sum = _mm_srai_epi32(_mm_add_epi32(sum, half), kWeightBits);
      sum = _mm_packus_epi16(_mm_packs_epi32(sum, sum), zero);
      // Four bytes written; the fourth is the next pixel's first, written after.
      const int pixel = _mm_cvtsi128_si32(sum);
      std::memcpy(out, &pixel, 4);
    } else {
      const uchar* r0 = data + std::size_t(std::clamp(y, 0, max_y)) * step;
      const uchar* r1 = data + std::size_t(std::clamp(y + 1, 0, max_y)) * step;
      const int x0 = std::clamp(x, 0, max_x) * 3, x1 = std::clamp(x + 1, 0, max_x) * 3;
      for (int k = 0; k < 3; ++k)
        out[k] = uchar(
            (r0[x0 + k] * w00 + r0[x1 + k] * w01 + r1[x0 + k] * w10 + r1[x1 + k] * w11 + (1 << (kWeightBits - 1))) >>
            kWeightBits);
    }
  }
}

// The pixel whose top-left neighbour is at a: the left and right neighbours' channels blended
// across by (32 - fx, fx) in each 16-bit lane of across, then the top and bottom blends down
// by the pair (32 - fy, fy) in each 32-bit lane of down, rounded to 8 bits in the first three lanes.
__attribute__((target("sse4.1"), always_inline)) inline __m128i blended_pixel(const uchar* a, std::size_t row_step,
                                                                              __m128i across, __m128i down) {
  // Eight bytes from the top-left neighbour and eight from the one below it, as pairs of the
  // left and right neighbour's channel: top blue, bottom blue, top green, ...
  const __m128i pairs = _mm_setr_epi8(0, 3, 8, 11, 1, 4, 9, 12, 2, 5, 10, 13, -1, -1, -1, -1);
  const __m128i both = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + row_step)));
  const __m128i blended = _mm_madd_epi16(_mm_maddubs_epi16(_mm_shuffle_epi8(both, pairs), across), down);
  return _mm_srai_epi32(_mm_add_epi32(blended, _mm_set1_epi32(1 << (kWeightBits - 1))), kWeightBits);
}

// Four output pixels at a time where all their neighbours lie inside, else as sample_row.
// Each channel is blended across first (the x weights on the left and right neighbour) and
// then down (the y weights on the top and bottom blend): the same integer sum of the four
// products as sample_row's, so the same bytes.
__attribute__((target("sse4.1"))) void sample_row_by_fours(const cv::Mat& picture, const int* xs, const int* ys,
                                                           uchar* out, int count) {
  // Past the last columns and rows whose right and lower neighbour (and the bytes read past
  // them) are inside; sample_row's bounds.
  const __m128i end_x = _mm_set1_epi32(picture.cols - 2), end_y = _mm_set1_epi32(picture.rows - 1);
  const __m128i none = _mm_set1_epi32(-1), fraction = _mm_set1_epi32(kPositionSteps - 1);
  const __m128i steps = _mm_set1_epi32(kPositionSteps), step = _mm_set1_epi32(int(picture.step));
  // Four blended pixels of four bytes to twelve bytes.
  const __m128i packed = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const uchar* data = picture.data;
  const std::size_t row_step = picture.step;
  int i = 0;
  for (; i + 4 <= count; i += 4, out += 12) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xs + i));
    const __m128i py = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ys + i));
    const __m128i x = _mm_srai_epi32(px, kPositionBits), y = _mm_srai_epi32(py, kPositionBits);
    const __m128i inside = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(x, none), _mm_cmpgt_epi32(y, none)),
                                         _mm_and_si128(_mm_cmpgt_epi32(end_x, x), _mm_cmpgt_epi32(end_y, y)));
    if (_mm_movemask_ps(_mm_castsi128_ps(inside)) != 0xF) {
      sample_row(picture, xs + i, ys + i, out, 4);
      continue;
    }
    const __m128i fx = _mm_and_si128(px, fraction), fy = _mm_and_si128(py, fraction);
    // Per pixel, as 16-bit lanes: (32 - fx, fx) as bytes in each, and the pair 32 - fy, fy.
    const __m128i across_pair = _mm_or_si128(_mm_sub_epi32(steps, fx), _mm_slli_epi32(fx, 8));
    const __m128i across = _mm_or_si128(across_pair, _mm_slli_epi32(across_pair, 16));
    const __m128i down = _mm_or_si128(_mm_sub_epi32(steps, fy), _mm_slli_epi32(fy, 16));
    const __m128i offsets = _mm_add_epi32(_mm_mullo_epi32(y, step), _mm_add_epi32(x, _mm_add_epi32(x, x)));
    const int offset[4] = {_mm_cvtsi128_si32(offsets), _mm_extract_epi32(offsets, 1), _mm_extract_epi32(offsets, 2),
                           _mm_extract_epi32(offsets, 3)};
    // Rows a hairline below are needed by the next output rows: fetched while these blend.
    _mm_prefetch(reinterpret_cast<const char*>(data + offset[0] + 3 * row_step), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(data + offset[3] + 3 * row_step), _MM_HINT_T0);
    const __m128i sums[4] = {
        blended_pixel(data + offset[0], row_step, _mm_shuffle_epi32(across, 0x00), _mm_shuffle_epi32(down, 0x00)),
        blended_pixel(data + offset[1], row_step, _mm_shuffle_epi32(across, 0x55), _mm_shuffle_epi32(down, 0x55)),
        blended_pixel(data + offset[2], row_step, _mm_shuffle_epi32(across, 0xAA), _mm_shuffle_epi32(down, 0xAA)),
        blended_pixel(data + offset[3], row_step, _mm_shuffle_epi32(across, 0xFF), _mm_shuffle_epi32(down, 0xFF))};
    const __m128i pixels = _mm_shuffle_epi8(
        _mm_packus_epi16(_mm_packs_epi32(sums[0], sums[1]), _mm_packs_epi32(sums[2], sums[3])), packed);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), pixels);
    const int last = _mm_cvtsi128_si32(_mm_srli_si128(pixels, 8));
    std::memcpy(out + 8, &last, 4);
  }
  if (i < count) sample_row(picture, xs + i, ys + i, out, count - i);
}

using RowSampler = void (*)(const cv::Mat&, const int*, const int*, uchar*, int);

RowSampler row_sampler(const cv::Mat& picture) {
  // Offsets within the picture are made in 32 bits.
  static const bool by_fours = __builtin_cpu_supports("sse4.1");
  return by_fours && double(picture.step) * picture.rows < double(INT32_MAX) ? sample_row_by_fours : sample_row;
}

// Exact positions every kSpan pixels, in 1/16384 pixel, linear in between: 32-bit steps
// that run as vector code, still a thousandth of a pixel within the exact ones.
constexpr int kSpan = 16;
constexpr int kFineBits = 14;

// The rounded quotient of a span's change by its length, as std::lround rounds it; whole
// spans divide by shifting, which is the costly part of the positions otherwise.
int nearest_step(int change, int length) {
  static_assert(kSpan == 1 << 4);
  if (length != kSpan) return int(std::lround(double(change) / length));
  return change >= 0 ? (change + kSpan / 2) >> 4 : -((kSpan / 2 - change) >> 4);
}

void perspective_row(const cv::Matx33d& m, int y, int count, int* xs, int* ys) {
  const double x0 = m(0, 1) * y + m(0, 2), y0 = m(1, 1) * y + m(1, 2), w0 = m(2, 1) * y + m(2, 2);
  // Far outside positions only repeat the edge: clamped so that their differences fit an int.
  constexpr double kFar = double(1 << 29);
  auto exact = [&](int x, int& fx, int& fy) {
    const double w = w0 + m(2, 0) * x;
    const double scale = w != 0 ? double(1 << kFineBits) / w : 0;
    fx = int(std::clamp((x0 + m(0, 0) * x) * scale, -kFar, kFar));
    fy = int(std::clamp((y0 + m(1, 0) * x) * scale, -kFar, kFar));
  };
  int ax = 0, ay = 0;
  exact(0, ax, ay);
  constexpr int kRound = 1 << (kFineBits - kPositionBits - 1);
  for (int start = 0; start < count; start += kSpan) {
    const int length = std::min(kSpan, count - start);
    int bx = 0, by = 0;
    exact(start + length, bx, by);
    // Steps rounded to the nearest: the error grows by at most half a step per pixel.
    const int dx = nearest_step(bx - ax, length), dy = nearest_step(by - ay, length);
    for (int i = 0; i < length; ++i) {
      xs[start + i] = (ax + dx * i + kRound) >> (kFineBits - kPositionBits);
      ys[start + i] = (ay + dy * i + kRound) >> (kFineBits - kPositionBits);
    }
    ax = bx, ay = by;
  }
}

}  // namespace

void positions_between(const cv::Point2f* upper, const cv::Point2f* lower, int count, float v, int* xs, int* ys) {
  const __m128 share = _mm_set1_ps(v), steps = _mm_set1_ps(float(kPositionSteps));
  int x = 0;
  // Four columns at a time: two points per register, then the x and y lanes gathered.
  for (; x + 4 <= count; x += 4) {
    const __m128 u0 = _mm_loadu_ps(&upper[x].x), u1 = _mm_loadu_ps(&upper[x + 2].x);
    const __m128 l0 = _mm_loadu_ps(&lower[x].x), l1 = _mm_loadu_ps(&lower[x + 2].x);
    const __m128 p0 = _mm_add_ps(u0, _mm_mul_ps(_mm_sub_ps(l0, u0), share));
    const __m128 p1 = _mm_add_ps(u1, _mm_mul_ps(_mm_sub_ps(l1, u1), share));
    const __m128 px = _mm_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0)),
                 py = _mm_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + x), _mm_cvtps_epi32(_mm_mul_ps(px, steps)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ys + x), _mm_cvtps_epi32(_mm_mul_ps(py, steps)));
  }
  for (; x < count; ++x) {
    xs[x] = cvRound((upper[x].x + (lower[x].x - upper[x].x) * v) * kPositionSteps);
    ys[x] = cvRound((upper[x].y + (lower[x].y - upper[x].y) * v) * kPositionSteps);
  }
}

cv::Mat remap_rows(const cv::Mat& picture, cv::Size size, const RowPositions& positions) {
  CV_Assert(picture.type() == CV_8UC3);
  cv::Mat out = large_picture(size, CV_8UC3);
  const RowSampler sample = row_sampler(picture);
  cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& rows) {
    std::vector<int> xs(std::size_t(size.width)), ys(std::size_t(size.width));
    for (int y = rows.start; y < rows.end; ++y) {
      positions(y, xs.data(), ys.data());
      sample(picture, xs.data(), ys.data(), out.ptr<uchar>(y), size.width);
    }
  });
  return out;
}

cv::Mat warp_perspective(const cv::Mat& picture, const cv::Matx33d& to_picture, cv::Size size) {
  return remap_rows(picture, size,
                    [&](int y, int* xs, int* ys) { perspective_row(to_picture, y, size.width, xs, ys); });
}

}  // namespace jwapp
