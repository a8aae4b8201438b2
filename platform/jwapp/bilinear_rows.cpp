// Bilinear samples of BGR pictures, four or eight pixels at once where SSE4.1 or AVX2 allow.
#include "bilinear_rows.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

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

// Two pixels as blended_pixel makes each, one in each 128-bit lane: a and across, down
// in the low lane, b and across, down in the high one.
__attribute__((target("avx2"), always_inline)) inline __m256i blended_pair(const uchar* a, const uchar* b,
                                                                           std::size_t row_step, __m256i across,
                                                                           __m256i down) {
  const __m256i pairs =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 3, 8, 11, 1, 4, 9, 12, 2, 5, 10, 13, -1, -1, -1, -1));
  const __m128i first = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + row_step)));
  const __m128i second = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + row_step)));
  const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
  const __m256i blended = _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(both, pairs), across), down);
  return _mm256_srai_epi32(_mm256_add_epi32(blended, _mm256_set1_epi32(1 << (kWeightBits - 1))), kWeightBits);
}

// Eight output pixels at a time, as sample_row_by_fours makes them: pixel k and k + 4 share
// a register, so that packing the four registers lays pixels 0-3 and 4-7 out in order.
__attribute__((target("avx2"))) void sample_row_by_eights(const cv::Mat& picture, const int* xs, const int* ys,
                                                          uchar* out, int count) {
  const __m256i end_x = _mm256_set1_epi32(picture.cols - 2), end_y = _mm256_set1_epi32(picture.rows - 1);
  const __m256i none = _mm256_set1_epi32(-1), fraction = _mm256_set1_epi32(kPositionSteps - 1);
  const __m256i steps = _mm256_set1_epi32(kPositionSteps), step = _mm256_set1_epi32(int(picture.step));
  const __m256i packed =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
  const uchar* data = picture.data;
  const std::size_t row_step = picture.step;
  int i = 0;
  for (; i + 8 <= count; i += 8, out += 24) {
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xs + i));
    const __m256i py = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ys + i));
    const __m256i x = _mm256_srai_epi32(px, kPositionBits), y = _mm256_srai_epi32(py, kPositionBits);
    const __m256i inside =
        _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(x, none), _mm256_cmpgt_epi32(y, none)),
                         _mm256_and_si256(_mm256_cmpgt_epi32(end_x, x), _mm256_cmpgt_epi32(end_y, y)));
    if (_mm256_movemask_ps(_mm256_castsi256_ps(inside)) != 0xFF) {
      sample_row(picture, xs + i, ys + i, out, 8);
      continue;
    }
    const __m256i fx = _mm256_and_si256(px, fraction), fy = _mm256_and_si256(py, fraction);
    const __m256i across_pair = _mm256_or_si256(_mm256_sub_epi32(steps, fx), _mm256_slli_epi32(fx, 8));
    const __m256i across = _mm256_or_si256(across_pair, _mm256_slli_epi32(across_pair, 16));
    const __m256i down = _mm256_or_si256(_mm256_sub_epi32(steps, fy), _mm256_slli_epi32(fy, 16));
    alignas(32) int offset[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(offset),
                       _mm256_add_epi32(_mm256_mullo_epi32(y, step), _mm256_add_epi32(x, _mm256_add_epi32(x, x))));
    _mm_prefetch(reinterpret_cast<const char*>(data + offset[0] + 3 * row_step), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(data + offset[7] + 3 * row_step), _MM_HINT_T0);
    __m256i sums[4];
    for (int k = 0; k < 4; ++k) {
      const __m256i lanes = _mm256_setr_epi32(k, k, k, k, k + 4, k + 4, k + 4, k + 4);
      sums[k] = blended_pair(data + offset[k], data + offset[k + 4], row_step,
                             _mm256_permutevar8x32_epi32(across, lanes), _mm256_permutevar8x32_epi32(down, lanes));
    }
    const __m256i pixels = _mm256_shuffle_epi8(
        _mm256_packus_epi16(_mm256_packs_epi32(sums[0], sums[1]), _mm256_packs_epi32(sums[2], sums[3])), packed);
    // Sixteen bytes, the last four written over by the next eight.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(pixels));
    const __m128i upper = _mm256_extracti128_si256(pixels, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12), upper);
    const int last = _mm_cvtsi128_si32(_mm_srli_si128(upper, 8));
    std::memcpy(out + 20, &last, 4);
  }
  if (i < count) sample_row_by_fours(picture, xs + i, ys + i, out, count - i);
}

// The two rows of neighbours of the pixel whose top-left one is at a, as blended_pixel loads them.
__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m128i neighbours(const uchar* a,
                                                                                     std::size_t row_step) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + row_step)));
}

// Sixteen output pixels at a time, as sample_row_by_eights makes them: register k holds
// pixels k, k + 4, k + 8 and k + 12 in its four 128-bit lanes, so that packing the four
// registers lays out pixels 4j to 4j + 3 in lane j.
__attribute__((target("avx512f,avx512bw"))) void sample_row_by_sixteens(const cv::Mat& picture, const int* xs,
                                                                        const int* ys, uchar* out, int count) {
  // The masked forms throughout: GCC 12 warns of the unset lanes the plain ones pass along.
  constexpr __mmask16 kAll = 0xFFFF;
  const __m512i end_x = _mm512_set1_epi32(picture.cols - 2), end_y = _mm512_set1_epi32(picture.rows - 1);
  const __m512i none = _mm512_set1_epi32(-1), fraction = _mm512_set1_epi32(kPositionSteps - 1);
  const __m512i steps = _mm512_set1_epi32(kPositionSteps), step = _mm512_set1_epi32(int(picture.step));
  const __m512i pairs =
      _mm512_maskz_broadcast_i32x4(kAll, _mm_setr_epi8(0, 3, 8, 11, 1, 4, 9, 12, 2, 5, 10, 13, -1, -1, -1, -1));
  const __m512i packed =
      _mm512_maskz_broadcast_i32x4(kAll, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
  const __m512i half = _mm512_set1_epi32(1 << (kWeightBits - 1));
  // The three words of pixels each lane holds, lane after lane.
  const __m512i gathered = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0, 0, 0, 0);
  const uchar* data = picture.data;
  const std::size_t row_step = picture.step;
  int i = 0;
  for (; i + 16 <= count; i += 16, out += 48) {
    const __m512i px = _mm512_loadu_si512(xs + i), py = _mm512_loadu_si512(ys + i);
    const __m512i x = _mm512_maskz_srai_epi32(kAll, px, kPositionBits),
                  y = _mm512_maskz_srai_epi32(kAll, py, kPositionBits);
    const __mmask16 inside = _mm512_cmpgt_epi32_mask(x, none) & _mm512_cmpgt_epi32_mask(y, none) &
                             _mm512_cmpgt_epi32_mask(end_x, x) & _mm512_cmpgt_epi32_mask(end_y, y);
    if (inside != 0xFFFF) {
      sample_row_by_eights(picture, xs + i, ys + i, out, 16);
      continue;
    }
    const __m512i fx = _mm512_and_si512(px, fraction), fy = _mm512_and_si512(py, fraction);
    const __m512i across_pair = _mm512_or_si512(_mm512_sub_epi32(steps, fx), _mm512_maskz_slli_epi32(kAll, fx, 8));
    const __m512i across = _mm512_or_si512(across_pair, _mm512_maskz_slli_epi32(kAll, across_pair, 16));
    const __m512i down = _mm512_or_si512(_mm512_sub_epi32(steps, fy), _mm512_maskz_slli_epi32(kAll, fy, 16));
    alignas(64) int offset[16];
    _mm512_store_si512(offset,
                       _mm512_add_epi32(_mm512_mullo_epi32(y, step), _mm512_add_epi32(x, _mm512_add_epi32(x, x))));
    _mm_prefetch(reinterpret_cast<const char*>(data + offset[0] + 3 * row_step), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(data + offset[15] + 3 * row_step), _MM_HINT_T0);
    __m512i sums[4];
    for (int k = 0; k < 4; ++k) {
      __m512i both = _mm512_castsi128_si512(neighbours(data + offset[k], row_step));
      both = _mm512_inserti32x4(both, neighbours(data + offset[k + 4], row_step), 1);
      both = _mm512_inserti32x4(both, neighbours(data + offset[k + 8], row_step), 2);
      both = _mm512_inserti32x4(both, neighbours(data + offset[k + 12], row_step), 3);
      const __m512i lanes = _mm512_setr_epi32(k, k, k, k, k + 4, k + 4, k + 4, k + 4, k + 8, k + 8, k + 8, k + 8,
                                              k + 12, k + 12, k + 12, k + 12);
      const __m512i blended = _mm512_madd_epi16(
          _mm512_maddubs_epi16(_mm512_shuffle_epi8(both, pairs), _mm512_maskz_permutexvar_epi32(kAll, lanes, across)),
          _mm512_maskz_permutexvar_epi32(kAll, lanes, down));
      sums[k] = _mm512_maskz_srai_epi32(kAll, _mm512_add_epi32(blended, half), kWeightBits);
    }
    const __m512i pixels = _mm512_shuffle_epi8(
        _mm512_packus_epi16(_mm512_packs_epi32(sums[0], sums[1]), _mm512_packs_epi32(sums[2], sums[3])), packed);
    _mm512_mask_storeu_epi32(out, 0x0FFF, _mm512_maskz_permutexvar_epi32(kAll, gathered, pixels));
  }
  if (i < count) sample_row_by_eights(picture, xs + i, ys + i, out, count - i);
}

}  // namespace

RowSampler row_sampler(const cv::Mat& picture) {
  // Offsets within the picture are made in 32 bits.
  static const bool by_fours = __builtin_cpu_supports("sse4.1"), by_eights = __builtin_cpu_supports("avx2");
  static const bool by_sixteens = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  if (!by_fours || double(picture.step) * picture.rows >= double(INT32_MAX)) return sample_row;
  if (by_sixteens) return sample_row_by_sixteens;
  return by_eights ? sample_row_by_eights : sample_row_by_fours;
}

}  // namespace jwapp
