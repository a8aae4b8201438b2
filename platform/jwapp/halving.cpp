// Halving by byte pairs lined up side by side and summed in one multiply-add, in AVX-512 or AVX2 where it runs.
#include "halving.h"

#include "large_pictures.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <immintrin.h>

#include <algorithm>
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

// Where each chunk of 32 bytes of the half starts reading a row: the byte of its first value's left pixel.
constexpr int kChunkStarts[3] = {0, 62, 127};

// For each of a chunk's 32 values, the two bytes of a row it averages, side by side, counted
// from the chunk's start over two 64-byte loads.
struct PairIndices {
  alignas(64) uchar chunks[3][64];
  PairIndices() {
    for (int k = 0; k < 3; ++k)
      for (int t = 0; t < 32; ++t) {
        const int i = 32 * k + t, left = 6 * (i / 3) + i % 3 - kChunkStarts[k];
        chunks[k][2 * t] = uchar(left);
        chunks[k][2 * t + 1] = uchar(left + 3);
      }
  }
};

// The sums of the byte pairs of a row that the indices gather from its 128 bytes from p.
__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline __m512i pair_sums(const uchar* p,
                                                                                               __m512i pairs) {
  const __m512i low = _mm512_loadu_si512(p), high = _mm512_loadu_si512(p + 64);
  return _mm512_maddubs_epi16(_mm512_permutex2var_epi8(low, pairs, high), _mm512_set1_epi8(1));
}

// Thirty-two BGR pixels of the half at a time from 192 bytes of each row: the byte pairs are
// gathered from 128 bytes at once, which AVX-512 VBMI allows; the rest as in AVX2.
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx2"))) void halve_bgr_by_32(const uchar* top, const uchar* bottom,
                                                                                 uchar* out, int cols) {
  static const PairIndices indices;
  const __m512i two = _mm512_set1_epi16(2);
  __m512i pairs[3];
  for (int k = 0; k < 3; ++k) pairs[k] = _mm512_load_si512(indices.chunks[k]);
  int x = 0;
  // The last chunk reads 63 bytes past the 192 it uses: kept within the 6 cols bytes the rows have.
  for (; 6 * x + 256 <= 6 * cols; x += 32)
    for (int k = 0; k < 3; ++k) {
      const int from = 6 * x + kChunkStarts[k];
      const __m512i sums = _mm512_add_epi16(pair_sums(top + from, pairs[k]), pair_sums(bottom + from, pairs[k]));
      // The masked form: GCC 12 warns of the unset lanes the plain one passes along.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 3 * x + 32 * k),
                          _mm512_maskz_cvtepi16_epi8(~__mmask32{0}, _mm512_srli_epi16(_mm512_add_epi16(sums, two), 2)));
    }
  halve_bgr(top + 6 * x, bottom + 6 * x, out + 3 * x, cols - x);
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
  static const bool by_32 = by_vectors && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
  if (by_32 && channels == 3)
    halve_bgr_by_32(top, bottom, out, cols);
  else if (by_vectors && channels == 3)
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

void halve_again(const cv::Mat& picture, cv::Mat& half, const cv::Rect& part) {
  const cv::Rect within = part & cv::Rect(0, 0, half.cols, half.rows);
  if (within.empty()) return;
  const std::size_t pixel = picture.elemSize();
  for (int y = within.y; y < within.br().y; ++y)
    halve_rows(picture.ptr<uchar>(2 * y) + 2 * within.x * pixel, picture.ptr<uchar>(2 * y + 1) + 2 * within.x * pixel,
               half.ptr<uchar>(y) + within.x * pixel, within.width, picture.channels());
}

cv::Mat halved_gray(const cv::Mat& picture) {
  cv::Mat half = large_picture({picture.cols / 2, picture.rows / 2}, CV_8U);
  // Bands of rows made grey at a time: a band stays in the cache for its halving.
  constexpr int kBandRows = 32;
  cv::parallel_for_(cv::Range(0, (half.rows + kBandRows / 2 - 1) / (kBandRows / 2)), [&](const cv::Range& bands) {
    cv::Mat gray;
    for (int band = bands.start; band < bands.end; ++band) {
      const int first = band * kBandRows / 2, end = std::min(half.rows, first + kBandRows / 2);
      cv::cvtColor(picture.rowRange(2 * first, 2 * end), gray, cv::COLOR_BGR2GRAY);
      for (int y = first; y < end; ++y)
        halve_rows(gray.ptr<uchar>(2 * (y - first)), gray.ptr<uchar>(2 * (y - first) + 1), half.ptr<uchar>(y),
                   half.cols, 1);
    }
  });
  return half;
}

}  // namespace jwapp
