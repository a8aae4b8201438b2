// Halving by byte pairs: neighbours' channels shuffled side by side and summed in one multiply-add, in AVX2 where it runs.
#include "halving.h"

#include "large_pictures.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <immintrin.h>

#include <cstring>

namespace jwapp {
namespace {

void halve_each(const uchar* top, const uchar* bottom, uchar* out, int cols, int channels, int from) {
  for (int i = from * channels; i < cols * channels; ++i) {
    const int c = i % channels, left = (i - c) * 2 + c, right = left + channels;
    out[i] = uchar((top[left] + top[right] + bottom[left] + bottom[right] + 2) >> 2);
  }
}

// The sums of the byte pairs the shuffle lines up, from both rows, rounded to bytes in the
// low eight lanes of each 128-bit half.
__attribute__((target("avx2"), always_inline)) inline __m256i pair_means(__m256i top, __m256i bottom, __m256i pairs) {
  const __m256i ones = _mm256_set1_epi8(1), two = _mm256_set1_epi16(2);
  const __m256i sums = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(top, pairs), ones),
                                        _mm256_maddubs_epi16(_mm256_shuffle_epi8(bottom, pairs), ones));
  return _mm256_srli_epi16(_mm256_add_epi16(sums, two), 2);
}

// Bytes 0-15 and 12-27 from p in the two 128-bit halves: two pairs of pixels in each.
__attribute__((target("avx2"), always_inline)) inline __m256i two_halves(const uchar* p) {
  return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                                     _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6));
}

// Eight BGR pixels of the half at a time from 48 bytes of each row.
__attribute__((target("avx2"))) void halve_bgr(const uchar* top, const uchar* bottom, uchar* out, int cols) {
  // Bytes 0-11 of a half as (B0 B1) (G0 G1) (R0 R1) (B2 B3) ... of its two pixel pairs.
  const __m256i pairs =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1));
  const __m256i squeeze =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1));
  int x = 0;
  // The last load reads 8 bytes past the 48 it uses: kept within the 6 cols bytes the rows have.
  for (; 6 * x + 56 <= 6 * cols; x += 8) {
    const uchar* t = top + 6 * x;
    const uchar* b = bottom + 6 * x;
    // Pixels 0-1 and 2-3 of the half, then 4-5 and 6-7: six means and two zeros in each half.
    const __m256i first = pair_means(two_halves(t), two_halves(b), pairs);
    const __m256i second = pair_means(two_halves(t + 24), two_halves(b + 24), pairs);
    // Packed as pixels 0-3 in the low half and 4-7 in the high one, the zeros squeezed out.
    const __m256i bytes = _mm256_shuffle_epi8(_mm256_packus_epi16(_mm256_permute2x128_si256(first, second, 0x20),
                                                                  _mm256_permute2x128_si256(first, second, 0x31)),
                                              squeeze);
    // Sixteen bytes, the last four written over by the next twelve.
    uchar* o = out + 3 * x;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(bytes));
    const __m128i upper = _mm256_extracti128_si256(bytes, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 12), upper);
    const int last = _mm_cvtsi128_si32(_mm_srli_si128(upper, 8));
    std::memcpy(o + 20, &last, 4);
  }
  halve_each(top, bottom, out, cols, 3, x);
}

// Sixteen gray pixels of the half at a time from 32 bytes of each row.
__attribute__((target("avx2"))) void halve_gray(const uchar* top, const uchar* bottom, uchar* out, int cols) {
  const __m256i ones = _mm256_set1_epi8(1), two = _mm256_set1_epi16(2);
  int x = 0;
  for (; x + 16 <= cols; x += 16) {
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 2 * x));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 2 * x));
    const __m256i sums = _mm256_add_epi16(_mm256_maddubs_epi16(t, ones), _mm256_maddubs_epi16(b, ones));
    const __m256i means = _mm256_srli_epi16(_mm256_add_epi16(sums, two), 2);
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(means, means), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
  }
  halve_each(top, bottom, out, cols, 1, x);
}

}  // namespace

void halve_rows(const uchar* top, const uchar* bottom, uchar* out, int cols, int channels) {
  static const bool by_vectors = __builtin_cpu_supports("avx2");
  if (by_vectors && channels == 3)
    halve_bgr(top, bottom, out, cols);
  else if (by_vectors && channels == 1)
    halve_gray(top, bottom, out, cols);
  else
    halve_each(top, bottom, out, cols, channels, 0);
}

cv::Mat halved(const cv::Mat& picture) {
  cv::Mat half = large_picture({picture.cols / 2, picture.rows / 2}, picture.type());
  if (picture.depth() != CV_8U) {
    cv::resize(picture(cv::Rect(0, 0, half.cols * 2, half.rows * 2)), half, half.size(), 0, 0, cv::INTER_AREA);
    return half;
  }
  cv::parallel_for_(cv::Range(0, half.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y)
      halve_rows(picture.ptr<uchar>(2 * y), picture.ptr<uchar>(2 * y + 1), half.ptr<uchar>(y), half.cols,
                 picture.channels());
  });
  return half;
}

}  // namespace jwapp
