// Rows of bilinear samples; positions of perspective warps made cheaply, eight at a time where AVX2 allows,
// and positions between two edges sixteen at a time where AVX-512 does.
#include "perspective_warp.h"

#include "bilinear_rows.h"
#include "large_pictures.h"

#include <opencv2/core/utility.hpp>

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace jwapp {
namespace {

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

// Far outside positions only repeat the edge: clamped so that their differences fit an int.
constexpr double kFar = double(1 << 29);
constexpr int kRound = 1 << (kFineBits - kPositionBits - 1);

// The positions of count pixels from exact positions ax, ay to bx, by at the pixel past them.
__attribute__((always_inline)) inline void fill_span(int ax, int ay, int bx, int by, int count, int* xs, int* ys) {
  // Steps rounded to the nearest: the error grows by at most half a step per pixel.
  const int dx = nearest_step(bx - ax, count), dy = nearest_step(by - ay, count);
  for (int i = 0; i < count; ++i) {
    xs[i] = (ax + dx * i + kRound) >> (kFineBits - kPositionBits);
    ys[i] = (ay + dy * i + kRound) >> (kFineBits - kPositionBits);
  }
}

// As perspective_row: the exact positions four at a time, whole spans eight pixels at a time.
__attribute__((target("avx2"))) void perspective_row_by_eights(const cv::Matx33d& m, int y, int count, int* xs,
                                                               int* ys) {
  const __m256d x0 = _mm256_set1_pd(m(0, 1) * y + m(0, 2)), y0 = _mm256_set1_pd(m(1, 1) * y + m(1, 2));
  const __m256d w0 = _mm256_set1_pd(m(2, 1) * y + m(2, 2)), zero = _mm256_setzero_pd();
  const __m256d far = _mm256_set1_pd(kFar), near = _mm256_set1_pd(-kFar), fine = _mm256_set1_pd(1 << kFineBits);
  // The span ends of a block of spans; each block's first is the last one's end.
  constexpr int kBlock = 64;
  alignas(32) int ends_x[kBlock + 4], ends_y[kBlock + 4];
  const __m256i order = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (int block = 0; block < count; block += kBlock * kSpan) {
    const int spans = std::min(kBlock, (count - block + kSpan - 1) / kSpan);
    for (int j = 0; j <= spans; j += 4) {
      // Operands in the order the scalar sums take them; clamped so that a NaN stays one.
      alignas(32) double at[4];
      for (int k = 0; k < 4; ++k) at[k] = std::min(block + (j + k) * kSpan, count);
      const __m256d x = _mm256_load_pd(at);
      const __m256d w = _mm256_add_pd(w0, _mm256_mul_pd(_mm256_set1_pd(m(2, 0)), x));
      const __m256d scale = _mm256_and_pd(_mm256_div_pd(fine, w), _mm256_cmp_pd(w, zero, _CMP_NEQ_UQ));
      const __m256d fx = _mm256_mul_pd(_mm256_add_pd(x0, _mm256_mul_pd(_mm256_set1_pd(m(0, 0)), x)), scale);
      const __m256d fy = _mm256_mul_pd(_mm256_add_pd(y0, _mm256_mul_pd(_mm256_set1_pd(m(1, 0)), x)), scale);
      _mm_store_si128(reinterpret_cast<__m128i*>(ends_x + j),
                      _mm256_cvttpd_epi32(_mm256_max_pd(near, _mm256_min_pd(far, fx))));
      _mm_store_si128(reinterpret_cast<__m128i*>(ends_y + j),
                      _mm256_cvttpd_epi32(_mm256_max_pd(near, _mm256_min_pd(far, fy))));
    }
    for (int j = 0; j < spans; ++j) {
      const int start = block + j * kSpan, length = std::min(kSpan, count - start);
      if (length < kSpan) {
        fill_span(ends_x[j], ends_y[j], ends_x[j + 1], ends_y[j + 1], length, xs + start, ys + start);
        continue;
      }
      const int dx = nearest_step(ends_x[j + 1] - ends_x[j], kSpan),
                dy = nearest_step(ends_y[j + 1] - ends_y[j], kSpan);
      const __m256i first_x =
          _mm256_add_epi32(_mm256_set1_epi32(ends_x[j] + kRound), _mm256_mullo_epi32(_mm256_set1_epi32(dx), order));
      const __m256i first_y =
          _mm256_add_epi32(_mm256_set1_epi32(ends_y[j] + kRound), _mm256_mullo_epi32(_mm256_set1_epi32(dy), order));
      const __m256i half_x = _mm256_set1_epi32(8 * dx), half_y = _mm256_set1_epi32(8 * dy);
      int* x = xs + start;
      int* y = ys + start;
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(x), _mm256_srai_epi32(first_x, kFineBits - kPositionBits));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(x + 8),
                          _mm256_srai_epi32(_mm256_add_epi32(first_x, half_x), kFineBits - kPositionBits));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(y), _mm256_srai_epi32(first_y, kFineBits - kPositionBits));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + 8),
                          _mm256_srai_epi32(_mm256_add_epi32(first_y, half_y), kFineBits - kPositionBits));
    }
  }
}

void perspective_row(const cv::Matx33d& m, int y, int count, int* xs, int* ys) {
  const double x0 = m(0, 1) * y + m(0, 2), y0 = m(1, 1) * y + m(1, 2), w0 = m(2, 1) * y + m(2, 2);
  auto exact = [&](int x, int& fx, int& fy) {
    const double w = w0 + m(2, 0) * x;
    const double scale = w != 0 ? double(1 << kFineBits) / w : 0;
    fx = int(std::clamp((x0 + m(0, 0) * x) * scale, -kFar, kFar));
    fy = int(std::clamp((y0 + m(1, 0) * x) * scale, -kFar, kFar));
  };
  int ax = 0, ay = 0;
  exact(0, ax, ay);
  for (int start = 0; start < count; start += kSpan) {
    const int length = std::min(kSpan, count - start);
    int bx = 0, by = 0;
    exact(start + length, bx, by);
    fill_span(ax, ay, bx, by, length, xs + start, ys + start);
    ax = bx, ay = by;
  }
}

}  // namespace

namespace {

// The columns from x on, one at a time.
void positions_each(const cv::Point2f* upper, const cv::Point2f* lower, int x, int count, float v, int* xs, int* ys) {
  for (; x < count; ++x) {
    xs[x] = cvRound((upper[x].x + (lower[x].x - upper[x].x) * v) * kPositionSteps);
    ys[x] = cvRound((upper[x].y + (lower[x].y - upper[x].y) * v) * kPositionSteps);
  }
}

// Four columns at a time: two points per register, then the x and y lanes gathered.
void positions_by_fours(const cv::Point2f* upper, const cv::Point2f* lower, int count, float v, int* xs, int* ys) {
  const __m128 share = _mm_set1_ps(v), steps = _mm_set1_ps(float(kPositionSteps));
  int x = 0;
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
  positions_each(upper, lower, x, count, v, xs, ys);
}

// Eight columns at a time, the same float steps in each lane (no fused multiply-add, which
// would round once where these round twice); the gathered lanes come out in the order
// 0 1 4 5 2 3 6 7 and are put back in place.
__attribute__((target("avx2"))) void positions_by_eights(const cv::Point2f* upper, const cv::Point2f* lower, int count,
                                                         float v, int* xs, int* ys) {
  const __m256 share = _mm256_set1_ps(v), steps = _mm256_set1_ps(float(kPositionSteps));
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    const __m256 u0 = _mm256_loadu_ps(&upper[x].x), u1 = _mm256_loadu_ps(&upper[x + 4].x);
    const __m256 l0 = _mm256_loadu_ps(&lower[x].x), l1 = _mm256_loadu_ps(&lower[x + 4].x);
    const __m256 p0 = _mm256_add_ps(u0, _mm256_mul_ps(_mm256_sub_ps(l0, u0), share));
    const __m256 p1 = _mm256_add_ps(u1, _mm256_mul_ps(_mm256_sub_ps(l1, u1), share));
    const __m256i px = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0)), steps));
    const __m256i py = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1)), steps));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(xs + x), _mm256_permute4x64_epi64(px, _MM_SHUFFLE(3, 1, 2, 0)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(ys + x), _mm256_permute4x64_epi64(py, _MM_SHUFFLE(3, 1, 2, 0)));
  }
  positions_each(upper, lower, x, count, v, xs, ys);
}

// Points a share of the way from u to v by rounded steps of their own, as the scalar sums round
// them: the compiler would fuse a plain multiply and add. The masked forms: GCC 12 warns of the
// unset lanes the plain ones pass along.
__attribute__((target("avx512f"), always_inline)) inline __m512 between(__m512 u, __m512 l, __m512 share) {
  constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
  return _mm512_maskz_add_round_ps(0xFFFF, u, _mm512_maskz_mul_round_ps(0xFFFF, _mm512_sub_ps(l, u), share, kNearest),
                                   kNearest);
}

// Sixteen columns at a time, the x and y lanes gathered from both registers at once.
__attribute__((target("avx512f"))) void positions_by_sixteens(const cv::Point2f* upper, const cv::Point2f* lower,
                                                              int count, float v, int* xs, int* ys) {
  const __m512 share = _mm512_set1_ps(v), steps = _mm512_set1_ps(float(kPositionSteps));
  const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  const __m512i odd = _mm512_add_epi32(even, _mm512_set1_epi32(1));
  constexpr __mmask16 kAll = 0xFFFF;
  int x = 0;
  for (; x + 16 <= count; x += 16) {
    const __m512 p0 = between(_mm512_loadu_ps(&upper[x].x), _mm512_loadu_ps(&lower[x].x), share);
    const __m512 p1 = between(_mm512_loadu_ps(&upper[x + 8].x), _mm512_loadu_ps(&lower[x + 8].x), share);
    _mm512_storeu_si512(xs + x,
                        _mm512_maskz_cvtps_epi32(kAll, _mm512_mul_ps(_mm512_permutex2var_ps(p0, even, p1), steps)));
    _mm512_storeu_si512(ys + x,
                        _mm512_maskz_cvtps_epi32(kAll, _mm512_mul_ps(_mm512_permutex2var_ps(p0, odd, p1), steps)));
  }
  positions_by_eights(upper + x, lower + x, count - x, v, xs + x, ys + x);
}

}  // namespace

void positions_between(const cv::Point2f* upper, const cv::Point2f* lower, int count, float v, int* xs, int* ys) {
  static const bool by_eights = __builtin_cpu_supports("avx2");
  static const bool by_sixteens = by_eights && __builtin_cpu_supports("avx512f");
  (by_sixteens ? positions_by_sixteens
   : by_eights ? positions_by_eights
               : positions_by_fours)(upper, lower, count, v, xs, ys);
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
  static const bool by_eights = __builtin_cpu_supports("avx2");
  const auto row = by_eights ? perspective_row_by_eights : perspective_row;
  return remap_rows(picture, size, [&](int y, int* xs, int* ys) { row(to_picture, y, size.width, xs, ys); });
}

}  // namespace jwapp
