// Gains of 255 / paper light interpolated along each row, eight at a time where AVX2 allows, and the division.
#include "flat_rows.h"

#include "large_pictures.h"

#include <opencv2/core/utility.hpp>

#include <immintrin.h>

#include <algorithm>
#include <vector>

namespace jwapp {
namespace {

// Page columns that lie between the same two columns of the reduced light.
struct Run {
  int first, end, light_x;
};

// The gains are written in blocks of eight or sixteen pixels' worth: a block may run past its
// run's end (the next run writes over it) and past the row's end into this much more.
constexpr int kSlack = 48;

// Where each page column falls between two columns of the reduced light, as bilinear resizing places it.
struct Columns {
  std::vector<int> x0;
  std::vector<float> wx;
  std::vector<Run> runs;
  std::vector<float> weights;  // wx of each of a row's values, and kSlack more
  int next = 3;                // from a light column's values to its right neighbour's

  Columns(int cols, int light_cols) : x0(cols), wx(cols), weights(std::size_t(cols) * 3 + kSlack, 0.0f) {
    const double fx = double(light_cols) / cols;
    for (int x = 0; x < cols; ++x) {
      double sx = std::clamp((x + 0.5) * fx - 0.5, 0.0, light_cols - 1.0);
      x0[x] = std::min(int(sx), std::max(0, light_cols - 2));
      wx[x] = float(light_cols > 1 ? sx - x0[x] : 0.0);
      std::fill_n(weights.begin() + 3 * x, 3, wx[x]);
      if (runs.empty() || runs.back().light_x != x0[x]) runs.push_back({x, x, x0[x]});
      runs.back().end = x + 1;
    }
    if (light_cols < 2) next = 0;
  }
};

// Each pixel's B, G, R gain and the next pixel's B in the four lanes; that fourth lane is overwritten next.
void gains_by_pixel(const float* light_row, const Columns& columns, float* gains) {
  float* g = gains;
  for (std::size_t x = 0; x < columns.x0.size(); ++x, g += 3) {
    const float* g0 = light_row + std::size_t(columns.x0[x]) * 3;
    const __m128 left = _mm_loadu_ps(g0), right = _mm_loadu_ps(g0 + columns.next);
    _mm_storeu_ps(g, _mm_add_ps(left, _mm_mul_ps(_mm_sub_ps(right, left), _mm_set1_ps(columns.wx[x]))));
  }
}

// A run's light column and its change to the next, B, G, R and a fourth lane of no use.
struct RunLight {
  __m128 left, change;
};

__attribute__((always_inline)) inline RunLight light_of(const float* light_row, const Columns& columns,
                                                        const Run& run) {
  const float* g0 = light_row + std::size_t(run.light_x) * 3;
  const __m128 left = _mm_loadu_ps(g0), right = _mm_loadu_ps(g0 + columns.next);
  return {left, _mm_sub_ps(right, left)};
}

// The same sums, a run at a time: its gains repeat every three lanes, so three registers
// hold them for eight pixels, and the per-pixel weights come in as they lie.
__attribute__((target("avx2"))) void gains_by_runs(const float* light_row, const Columns& columns, float* gains) {
  const __m256i lanes[3] = {_mm256_setr_epi32(0, 1, 2, 0, 1, 2, 0, 1), _mm256_setr_epi32(2, 0, 1, 2, 0, 1, 2, 0),
                            _mm256_setr_epi32(1, 2, 0, 1, 2, 0, 1, 2)};
  for (const Run& run : columns.runs) {
    const RunLight light = light_of(light_row, columns, run);
    const __m256 base = _mm256_castps128_ps256(light.left), change = _mm256_castps128_ps256(light.change);
    __m256 bases[3], changes[3];
    for (int k = 0; k < 3; ++k) {
      bases[k] = _mm256_permutevar8x32_ps(base, lanes[k]);
      changes[k] = _mm256_permutevar8x32_ps(change, lanes[k]);
    }
    const float* w = columns.weights.data() + std::size_t(run.first) * 3;
    float* g = gains + std::size_t(run.first) * 3;
    for (int i = 0; i < 3 * (run.end - run.first); i += 24)
      for (int k = 0; k < 3; ++k)
        _mm256_storeu_ps(g + i + 8 * k,
                         _mm256_add_ps(bases[k], _mm256_mul_ps(changes[k], _mm256_loadu_ps(w + i + 8 * k))));
  }
}

// Both passes at once, sixteen values at a time: each run's gains are made in registers
// (repeating every 48 lanes) and the page's values divided by them straight away. A block may
// run past its run's end (the next run writes over it) and past the row's end into the
// slack of flat; the page is read no further than its row.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void flatten_by_runs(const float* light_row,
                                                                          const Columns& columns, const uchar* page,
                                                                          uchar* flat) {
  const __m512i lanes[3] = {_mm512_setr_epi32(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0),
                            _mm512_setr_epi32(1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1),
                            _mm512_setr_epi32(2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2)};
  const __m512 limit = _mm512_set1_ps(255.0f);
  // Rounded steps of their own, as the scalar sums round them: the compiler would fuse a
  // plain multiply and add. The masked forms: GCC 12 warns of the unset lanes the plain ones
  // pass along.
  constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
  constexpr __mmask16 kAll = 0xFFFF;
  const int values = 3 * int(columns.x0.size());
  for (const Run& run : columns.runs) {
    const RunLight light = light_of(light_row, columns, run);
    const __m512 base = _mm512_castps128_ps512(light.left), change = _mm512_castps128_ps512(light.change);
    __m512 bases[3], changes[3];
    for (int k = 0; k < 3; ++k) {
      bases[k] = _mm512_maskz_permutexvar_ps(kAll, lanes[k], base);
      changes[k] = _mm512_maskz_permutexvar_ps(kAll, lanes[k], change);
    }
    for (int at = 3 * run.first; at < 3 * run.end; at += 48)
      for (int k = 0; k < 3; ++k) {
        const int from = at + 16 * k;
        const __mmask16 inside = from >= values ? 0 : from + 16 <= values ? 0xFFFF : (1u << (values - from)) - 1;
        const __m512 weight = _mm512_loadu_ps(columns.weights.data() + from);
        const __m512 gains = _mm512_maskz_add_round_ps(
            kAll, bases[k], _mm512_maskz_mul_round_ps(kAll, changes[k], weight, kNearest), kNearest);
        const __m512 value =
            _mm512_maskz_cvtepi32_ps(kAll, _mm512_maskz_cvtepu8_epi32(kAll, _mm_maskz_loadu_epi8(inside, page + from)));
        const __m512i flattened =
            _mm512_maskz_cvttps_epi32(kAll, _mm512_maskz_min_ps(kAll, _mm512_mul_ps(value, gains), limit));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(flat + from), _mm512_maskz_cvtepi32_epi8(kAll, flattened));
      }
  }
}

// Limited before the conversion: the same values, and the vector code has no integer minimum.
__attribute__((always_inline)) inline void divide(const uchar* page, const float* gains, uchar* flat, int count) {
  for (int i = 0; i < count; ++i) flat[i] = uchar(int(std::min(255.0f, float(page[i]) * gains[i])));
}

void divide_by_fours(const uchar* page, const float* gains, uchar* flat, int count) {
  divide(page, gains, flat, count);
}

__attribute__((target("avx2"))) void divide_by_eights(const uchar* page, const float* gains, uchar* flat, int count) {
  divide(page, gains, flat, count);
}

// Written with indices so that the compiler's vector code gathers the channels.
__attribute__((always_inline)) inline void weigh(const uchar* flat, uchar* gray, int cols) {
  for (int x = 0; x < cols; ++x)
    gray[x] = uchar((flat[3 * x] * 29 + flat[3 * x + 1] * 150 + flat[3 * x + 2] * 77) >> 8);
}

void weigh_each(const uchar* flat, uchar* gray, int cols) { weigh(flat, gray, cols); }

__attribute__((target("avx2"))) void weigh_by_32(const uchar* flat, uchar* gray, int cols) { weigh(flat, gray, cols); }

}  // namespace

void gray_of_flat_row(const uchar* flat, uchar* gray, int cols) {
  static const bool by_32 = __builtin_cpu_supports("avx2");
  (by_32 ? weigh_by_32 : weigh_each)(flat, gray, cols);
}

cv::Mat for_each_flat_row(const cv::Mat& page, const PaperLight& light, int out_type, const FinishRow& finish) {
  // 255 / paper, interpolated on the fly row by row: the page is large and this is the
  // only pass over it.
  cv::Mat gain_small;
  cv::Mat safe = cv::max(light.small, cv::Scalar::all(16));
  safe.convertTo(gain_small, CV_32FC3);
  cv::divide(255.0, gain_small, gain_small);
  const int sw = gain_small.cols, sh = gain_small.rows;
  const double fy = double(sh) / page.rows;
  const Columns columns(page.cols, sw);
  static const bool by_eights = __builtin_cpu_supports("avx2");
  static const bool by_sixteens =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
  cv::Mat out = large_picture(page.size(), out_type);
  cv::parallel_for_(cv::Range(0, page.rows), [&](const cv::Range& rows) {
    // One float more in each: a pixel's gains are made and stored four lanes at a time.
    std::vector<float> light_row(std::size_t(sw) * 3 + 1), gains(std::size_t(page.cols) * 3 + kSlack);
    std::vector<uchar> flat(std::size_t(page.cols) * 3 + kSlack);
    for (int y = rows.start; y < rows.end; ++y) {
      double sy = std::clamp((y + 0.5) * fy - 0.5, 0.0, sh - 1.0);
      int y0 = std::min(int(sy), std::max(0, sh - 2));
      float wy = float(sh > 1 ? sy - y0 : 0.0);
      const float* a = gain_small.ptr<float>(y0);
      const float* b = gain_small.ptr<float>(std::min(y0 + 1, sh - 1));
      for (int i = 0; i < sw * 3; ++i) light_row[i] = a[i] + (b[i] - a[i]) * wy;
      if (by_sixteens) {
        flatten_by_runs(light_row.data(), columns, page.ptr<uchar>(y), flat.data());
      } else if (by_eights) {
        gains_by_runs(light_row.data(), columns, gains.data());
        divide_by_eights(page.ptr<uchar>(y), gains.data(), flat.data(), 3 * page.cols);
      } else {
        gains_by_pixel(light_row.data(), columns, gains.data());
        divide_by_fours(page.ptr<uchar>(y), gains.data(), flat.data(), 3 * page.cols);
      }
      finish(flat.data(), out.ptr<uchar>(y), page.cols);
    }
  });
  return out;
}

}  // namespace jwapp
