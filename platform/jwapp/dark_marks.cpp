// Box sums kept column by column down the rows and slid along each row, compared without a division.
// The row's running sums eight at a time where AVX2 allows: one after the other they were a chain of adds.
#include "dark_marks.h"

#include "large_pictures.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <immintrin.h>

#include <algorithm>
#include <vector>

namespace jwapp {
namespace {

// OpenCV's mean is the box sum times 1 / area rounded to the nearest integer; with an odd area
// no sum lies halfway, and below 127 x 127 the float product never crosses a halfway point. So
// mean - value >= darker is round(sum / area) >= value + darker, that is
// 2 sum + area >= 2 area (value + darker).
// A pixel's box sum is its running sum block places ahead less the one at it.
__attribute__((always_inline)) inline void mark_row(const int* running, int block, const uchar* gray, uchar* marks,
                                                    int cols, int area, int darker) {
  for (int x = 0; x < cols; ++x)
    marks[x] = 2 * (running[x + block] - running[x]) + area >= 2 * area * (gray[x] + darker) ? 255 : 0;
}

void mark_each(const int* running, int block, const uchar* gray, uchar* marks, int cols, int area, int darker) {
  mark_row(running, block, gray, marks, cols, area, darker);
}

__attribute__((target("avx2"))) void mark_by_eights(const int* running, int block, const uchar* gray, uchar* marks,
                                                    int cols, int area, int darker) {
  mark_row(running, block, gray, marks, cols, area, darker);
}

// Each column's sum moved down a row: the row entering the block added, the one leaving taken off.
__attribute__((always_inline)) inline void move_down(int* columns, const uchar* entering, const uchar* leaving,
                                                     int cols) {
  for (int x = 0; x < cols; ++x) columns[x] += entering[x] - leaving[x];
}

void move_each(int* columns, const uchar* entering, const uchar* leaving, int cols) {
  move_down(columns, entering, leaving, cols);
}

__attribute__((target("avx2"))) void move_by_eights(int* columns, const uchar* entering, const uchar* leaving,
                                                    int cols) {
  move_down(columns, entering, leaving, cols);
}

// out[i] = total + in[0] + ... + in[i]; returns the last.
int running_sums_each(const int* in, int* out, int count, int total) {
  for (int i = 0; i < count; ++i) out[i] = total += in[i];
  return total;
}

// The same sums, each block of eight summed within its register in three shifted adds; the
// carry from the blocks before grows by each block's own total, so that only one add a block
// waits on the last.
__attribute__((target("avx2"))) int running_sums_by_eights(const int* in, int* out, int count, int total) {
  __m256i carry = _mm256_set1_epi32(total);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i sums = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    sums = _mm256_add_epi32(sums, _mm256_slli_si256(sums, 4));
    sums = _mm256_add_epi32(sums, _mm256_slli_si256(sums, 8));
    // The low half's total into the high half, nothing into the low one.
    const __m256i low_total = _mm256_shuffle_epi32(sums, 0xFF);
    sums = _mm256_add_epi32(sums, _mm256_permute2x128_si256(low_total, low_total, 0x08));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_add_epi32(sums, carry));
    carry = _mm256_add_epi32(carry, _mm256_permutevar8x32_epi32(sums, _mm256_set1_epi32(7)));
  }
  if (i > 0) total = out[i - 1];
  return running_sums_each(in + i, out + i, count - i, total);
}

}  // namespace

cv::Mat dark_marks(const cv::Mat& gray, int block, int darker) {
  // Past the bound above, or with no rows to sum, as OpenCV has it.
  if (block >= 127 || gray.empty()) {
    cv::Mat marks;
    cv::adaptiveThreshold(gray, marks, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, block, darker);
    return marks;
  }
  static const bool by_eights = __builtin_cpu_supports("avx2");
  const auto move = by_eights ? move_by_eights : move_each;
  const auto mark = by_eights ? mark_by_eights : mark_each;
  const auto running_sums = by_eights ? running_sums_by_eights : running_sums_each;
  cv::Mat marks = large_picture(gray.size(), CV_8U);
  const int reach = block / 2, area = block * block, cols = gray.cols;
  auto row = [&](int y) { return gray.ptr<uchar>(std::clamp(y, 0, gray.rows - 1)); };
  // Bands of at least eight reaches of rows, as many as the threads: each starts its column sums afresh.
  const int bands = std::clamp(cv::getNumThreads(), 1, std::max(1, gray.rows / (8 * reach)));
  cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
    // Each column's sum over the block's rows, and the row of those sums with its first and
    // last repeated reach times beyond its ends, summed up from its start.
    std::vector<int> columns(static_cast<std::size_t>(cols)), running(static_cast<std::size_t>(cols + 2 * reach + 1));
    for (int band = range.start; band < range.end; ++band) {
      const int top = gray.rows * band / bands, bottom = gray.rows * (band + 1) / bands;
      std::fill(columns.begin(), columns.end(), 0);
      for (int y = top - reach; y <= top + reach; ++y) {
        const uchar* entering = row(y);
        for (int x = 0; x < cols; ++x) columns[std::size_t(x)] += entering[x];
      }
      for (int y = top; y < bottom; ++y) {
        if (y > top) move(columns.data(), row(y + reach), row(y - reach - 1), cols);
        int* run = running.data();
        const int* column = columns.data();
        int total = 0, at = 0;
        run[at++] = 0;
        for (int i = 0; i < reach; ++i) run[at++] = total += column[0];
        total = running_sums(column, run + at, cols, total);
        at += cols;
        for (int i = 0; i < reach; ++i) run[at++] = total += column[cols - 1];
        mark(run, block, gray.ptr<uchar>(y), marks.ptr<uchar>(y), cols, area, darker);
      }
    }
  });
  return marks;
}

}  // namespace jwapp
