// The 5 x 5 median by forgetful selection: of the 25 values, 14 are held and the least and the
// greatest of those dropped as each of the rest comes in, which never drops the median.
#include "median_blur.h"

#include <opencv2/core.hpp>

#include <array>
#include <cstring>
#include <vector>

namespace jwapp {
namespace {

constexpr int kSide = 5, kReach = kSide / 2, kCount = kSide * kSide, kHeld = kCount / 2 + 2;
constexpr int kLanes = 64;  // bytes of an AVX-512 register, two of AVX2

// 32 or 64 bytes at once, in whatever registers the function it is inlined into has.
typedef uchar Lanes32 __attribute__((vector_size(32)));
typedef uchar Lanes64 __attribute__((vector_size(64)));

// The lesser of a and b into a and the greater into b. By reference: vectors of 32 bytes passed
// by value change their calling convention without AVX.
template <typename Value>
__attribute__((always_inline)) inline void exchange(Value& a, Value& b) {
  const Value first = a;
  a = first < b ? first : b;
  b = first < b ? b : first;
}

// The median of the blocks whose first values lie at offset at of each of the five rows, a
// pixel step apart along them, into out: one byte's block or 32 or 64 side by side. While m values
// are held, m - 3 of the block are still to come: the least held has m - 1 above it, so lies
// below the middle of the 2m - 3 left, and the greatest above it; both go, and the median stays
// the middle of what is left.
template <typename Value>
__attribute__((always_inline)) inline void median_at(const std::array<const uchar*, kSide>& rows, int at, int step,
                                                     uchar* out) {
  Value held[kHeld];
  auto load = [&](Value& into, int k) {
    std::memcpy(&into, rows[std::size_t(k / kSide)] + at + step * (k % kSide), sizeof into);
  };
#pragma GCC unroll 16
  for (int k = 0; k < kHeld; ++k) load(held[k], k);
  int count = kHeld;
#pragma GCC unroll 16
  for (int next = kHeld; next < kCount; ++next) {
    // The least to the front and the greatest to the back, by exchanges that keep every value.
#pragma GCC unroll 16
    for (int k = 1; k < count; ++k) exchange(held[0], held[k]);
#pragma GCC unroll 16
    for (int k = 1; k < count - 1; ++k) exchange(held[k], held[count - 1]);
      // The middle count - 2 stay, moved down one; the next value takes the last place.
#pragma GCC unroll 16
    for (int k = 0; k + 2 < count; ++k) held[k] = held[k + 1];
    load(held[count - 2], next);
    --count;
  }
  // Three are left: their middle.
  exchange(held[0], held[1]);
  exchange(held[1], held[2]);
  exchange(held[0], held[1]);
  std::memcpy(out + at, &held[1], sizeof held[1]);
}

__attribute__((target("avx512f,avx512bw"))) void median_row_by_64(const std::array<const uchar*, kSide>& rows,
                                                                  uchar* out, int bytes, int step) {
  for (int at = 0; at < bytes; at += 64) median_at<Lanes64>(rows, at, step, out);
}

__attribute__((target("avx2"))) void median_row_by_32(const std::array<const uchar*, kSide>& rows, uchar* out,
                                                      int bytes, int step) {
  for (int at = 0; at < bytes; at += 32) median_at<Lanes32>(rows, at, step, out);
}

void median_row_each(const std::array<const uchar*, kSide>& rows, uchar* out, int bytes, int step) {
  for (int at = 0; at < bytes; ++at) median_at<uchar>(rows, at, step, out);
}

}  // namespace

cv::Mat median_of_5x5(const cv::Mat& picture) {
  CV_Assert(picture.depth() == CV_8U);
  const int step = picture.channels(), bytes = picture.cols * step;
  static const bool by_32 = __builtin_cpu_supports("avx2");
  static const bool by_64 = by_32 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  const auto median_row = by_64 ? median_row_by_64 : by_32 ? median_row_by_32 : median_row_each;
  // Whole registers of the row: the padding takes the last one's reach past the row's end.
  const int rounded = (bytes + kLanes - 1) / kLanes * kLanes;
  const int slack = (rounded - bytes + step - 1) / step;
  cv::Mat padded;
  cv::copyMakeBorder(picture, padded, kReach, kReach, kReach, kReach + slack, cv::BORDER_REPLICATE);
  cv::Mat out(picture.size(), picture.type());
  std::vector<uchar> row(static_cast<std::size_t>(rounded));
  for (int y = 0; y < picture.rows; ++y) {
    std::array<const uchar*, kSide> rows;
    for (int k = 0; k < kSide; ++k) rows[std::size_t(k)] = padded.ptr<uchar>(y + k);
    median_row(rows, row.data(), by_32 ? rounded : bytes, step);
    std::memcpy(out.ptr<uchar>(y), row.data(), std::size_t(bytes));
  }
  return out;
}

}  // namespace jwapp
