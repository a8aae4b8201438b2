// The 8-bit Gaussian as integer sums in AVX-512 or AVX2: taps in 1/256 across, then down with one rounding at the end.
#include "wide_gaussian.h"

#include "large_pictures.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace jwapp {
namespace {

// OpenCV blurs 8-bit pictures with taps in 1/256 that sum to one, summed across without
// rounding and then down, rounded once. An impulse of 255 in a single row comes out as the
// taps themselves while each is below 128 (255 t / 256 rounds to t).
std::vector<int> probed_taps(int size, double sigma) {
  cv::Mat row = cv::Mat::zeros(1, 4 * size + 1, CV_8U), blurred;
  row.at<uchar>(0, 2 * size) = 255;
  cv::GaussianBlur(row, blurred, {size, size}, sigma, sigma);
  std::vector<int> taps(std::size_t(size), 0);
  int sum = 0;
  for (int i = 0; i < size; ++i) sum += taps[i] = blurred.at<uchar>(0, 2 * size + size / 2 - i);
  for (int i = 0; i < size; ++i)
    if (taps[i] >= 127 || taps[i] != taps[size - 1 - i]) return {};
  if (sum != 256) return {};
  // A wide kernel's outer taps round to nothing: summing them would change no byte.
  while (taps.size() > 1 && taps.front() == 0) taps.erase(taps.begin()), taps.pop_back();
  return taps;
}

int reflected(int p, int n) {
  if (n == 1) return 0;
  while (p < 0 || p >= n) p = p < 0 ? -p : 2 * n - 2 - p;
  return p;
}

__attribute__((target("avx2"), always_inline)) inline __m256i widened(const uchar* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// One row across, p padded by reach on each side and by a block past its end; the sums are
// kept in 16 bits less 32768, so that the pass down can multiply them as signed pairs.
__attribute__((target("avx2"))) void row_across(const uchar* p, const std::vector<int>& taps, int cols,
                                                std::int16_t* out) {
  const int reach = int(taps.size()) / 2;
  for (int x = 0; x < cols; x += 16) {
    __m256i sum = _mm256_mullo_epi16(widened(p + x), _mm256_set1_epi16(std::int16_t(taps[reach])));
    for (int d = 1; d <= reach; ++d)
      sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(_mm256_add_epi16(widened(p + x - d), widened(p + x + d)),
                                                     _mm256_set1_epi16(std::int16_t(taps[reach - d]))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_xor_si256(sum, _mm256_set1_epi16(-32768)));
  }
}

// One row down from the rows across around it: each pair of values about the centre
// multiplied by its tap and added in 32 bits; the 32768 taken off each value comes back as
// 32768 * 256 with the rounding. Sixteen bytes are written for every block begun.
__attribute__((target("avx2"))) void row_down(const std::int16_t* const* rows, const std::vector<int>& taps, int cols,
                                              uchar* out) {
  const int reach = int(taps.size()) / 2;
  const __m256i offset = _mm256_set1_epi32((32768 << 8) + (1 << 15)), zero = _mm256_setzero_si256();
  for (int x = 0; x < cols; x += 16) {
    const __m256i centre = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[reach] + x));
    const __m256i alone = _mm256_set1_epi32(taps[reach]);
    __m256i low = _mm256_madd_epi16(_mm256_unpacklo_epi16(centre, zero), alone);
    __m256i high = _mm256_madd_epi16(_mm256_unpackhi_epi16(centre, zero), alone);
    for (int d = 1; d <= reach; ++d) {
      const __m256i above = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[reach - d] + x));
      const __m256i below = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[reach + d] + x));
      const __m256i tap = _mm256_set1_epi32(taps[reach - d] * 0x10001);
      low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(above, below), tap));
      high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(above, below), tap));
    }
    low = _mm256_srai_epi32(_mm256_add_epi32(low, offset), 16);
    high = _mm256_srai_epi32(_mm256_add_epi32(high, offset), 16);
    const __m256i words = _mm256_packus_epi32(low, high);
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
  }
}

__attribute__((target("avx512f,avx512bw"), always_inline)) inline __m512i widened_32(const uchar* p) {
  return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

// row_across, 32 values at a time.
__attribute__((target("avx512f,avx512bw"))) void row_across_by_32(const uchar* p, const std::vector<int>& taps,
                                                                  int cols, std::int16_t* out) {
  const int reach = int(taps.size()) / 2;
  for (int x = 0; x < cols; x += 32) {
    __m512i sum = _mm512_mullo_epi16(widened_32(p + x), _mm512_set1_epi16(std::int16_t(taps[reach])));
    for (int d = 1; d <= reach; ++d)
      sum = _mm512_add_epi16(sum, _mm512_mullo_epi16(_mm512_add_epi16(widened_32(p + x - d), widened_32(p + x + d)),
                                                     _mm512_set1_epi16(std::int16_t(taps[reach - d]))));
    _mm512_storeu_si512(out + x, _mm512_xor_si512(sum, _mm512_set1_epi16(-32768)));
  }
}

// row_down, 32 values at a time; the sums come out within a byte, so the words are narrowed
// as they are. 32 bytes are written for every block begun.
__attribute__((target("avx512f,avx512bw"))) void row_down_by_32(const std::int16_t* const* rows,
                                                                const std::vector<int>& taps, int cols, uchar* out) {
  const int reach = int(taps.size()) / 2;
  const __m512i offset = _mm512_set1_epi32((32768 << 8) + (1 << 15)), zero = _mm512_setzero_si512();
  for (int x = 0; x < cols; x += 32) {
    const __m512i centre = _mm512_loadu_si512(rows[reach] + x);
    const __m512i alone = _mm512_set1_epi32(taps[reach]);
    __m512i low = _mm512_madd_epi16(_mm512_unpacklo_epi16(centre, zero), alone);
    __m512i high = _mm512_madd_epi16(_mm512_unpackhi_epi16(centre, zero), alone);
    for (int d = 1; d <= reach; ++d) {
      const __m512i above = _mm512_loadu_si512(rows[reach - d] + x);
      const __m512i below = _mm512_loadu_si512(rows[reach + d] + x);
      const __m512i tap = _mm512_set1_epi32(taps[reach - d] * 0x10001);
      low = _mm512_add_epi32(low, _mm512_madd_epi16(_mm512_unpacklo_epi16(above, below), tap));
      high = _mm512_add_epi32(high, _mm512_madd_epi16(_mm512_unpackhi_epi16(above, below), tap));
    }
    // The masked forms: GCC 12 warns of the unset lanes the plain ones pass along.
    low = _mm512_maskz_srai_epi32(0xFFFF, _mm512_add_epi32(low, offset), 16);
    high = _mm512_maskz_srai_epi32(0xFFFF, _mm512_add_epi32(high, offset), 16);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm512_maskz_cvtepi16_epi8(0xFFFFFFFF, _mm512_packus_epi32(low, high)));
  }
}

bool by_32() {
  static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return supported;
}

// Each row padded by its reflection, OpenCV's default border.
void blur_across(const cv::Mat& gray, const std::vector<int>& taps, cv::Mat& across) {
  const int reach = int(taps.size()) / 2, cols = gray.cols;
  cv::parallel_for_(cv::Range(0, gray.rows), [&](const cv::Range& rows) {
    std::vector<uchar> padded(std::size_t(cols + 2 * reach + 32), 0);
    for (int y = rows.start; y < rows.end; ++y) {
      const uchar* source = gray.ptr<uchar>(y);
      std::copy_n(source, cols, padded.begin() + reach);
      for (int d = 1; d <= reach; ++d) {
        padded[std::size_t(reach - d)] = source[reflected(-d, cols)];
        padded[std::size_t(reach + cols - 1 + d)] = source[reflected(cols - 1 + d, cols)];
      }
      (by_32() ? row_across_by_32 : row_across)(padded.data() + reach, taps, cols, across.ptr<std::int16_t>(y));
    }
  });
}

void blur_down(const cv::Mat& across, const std::vector<int>& taps, cv::Mat& out) {
  const int reach = int(taps.size()) / 2;
  cv::parallel_for_(cv::Range(0, out.rows), [&](const cv::Range& range) {
    std::vector<const std::int16_t*> rows(taps.size());
    std::vector<uchar> blurred(std::size_t(out.cols + 32));
    for (int y = range.start; y < range.end; ++y) {
      for (std::size_t j = 0; j < taps.size(); ++j)
        rows[j] = across.ptr<std::int16_t>(reflected(y + int(j) - reach, out.rows));
      (by_32() ? row_down_by_32 : row_down)(rows.data(), taps, out.cols, blurred.data());
      std::copy_n(blurred.begin(), out.cols, out.ptr<uchar>(y));
    }
  });
}

cv::Mat blurred_by_sums(const cv::Mat& gray, const std::vector<int>& taps) {
  // Rows of whole blocks of 32, as many as the widest pass reads.
  cv::Mat across = large_picture({(gray.cols + 31) / 32 * 32, gray.rows}, CV_16S);
  cv::Mat out = large_picture(gray.size(), CV_8U);
  blur_across(gray, taps, across);
  blur_down(across, taps, out);
  return out;
}

// The taps, or none where the sums would not give OpenCV's bytes: checked once for each
// kernel against OpenCV itself on a small noisy picture. Not under the lock: OpenCV's blur
// may run other work of this thread meanwhile, which may need a kernel too.
std::vector<int> checked_taps(int size, double sigma) {
  static std::mutex guard;
  static std::map<std::pair<int, double>, std::vector<int>> known;
  {
    const std::lock_guard lock(guard);
    if (auto it = known.find({size, sigma}); it != known.end()) return it->second;
  }
  std::vector<int> taps;
  if (__builtin_cpu_supports("avx2")) taps = probed_taps(size, sigma);
  if (!taps.empty()) {
    cv::Mat noise(37, 53, CV_8U), expected;
    cv::RNG(size).fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(noise, expected, {0, 0}, sigma);
    if (cv::norm(blurred_by_sums(noise, taps), expected, cv::NORM_INF) != 0) taps.clear();
  }
  const std::lock_guard lock(guard);
  return known.try_emplace({size, sigma}, std::move(taps)).first->second;
}

}  // namespace

cv::Mat gaussian_blur(const cv::Mat& gray, double sigma) {
  CV_Assert(gray.type() == CV_8UC1);
  const int size = cvRound(sigma * 3 * 2 + 1) | 1;
  const std::vector<int> taps = checked_taps(size, sigma);
  if (taps.empty() || gray.empty()) {
    cv::Mat out;
    cv::GaussianBlur(gray, out, {0, 0}, sigma);
    return out;
  }
  return blurred_by_sums(gray, taps);
}

}  // namespace jwapp
