// The toolchain's introsort by a word's top byte, pruned to the parts holding a range of positions.
#include "top_byte_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace jwapp {
namespace {

// Parts this small are left to the last insertion pass, as std::sort leaves them.
constexpr std::ptrdiff_t kSmallPart = 16;

unsigned key(std::uint32_t word) { return word >> 24; }

bool lower(std::uint32_t a, std::uint32_t b) { return key(a) < key(b); }

// std::__move_median_to_first.
void move_median_to_first(std::uint32_t* result, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c) {
  if (lower(*a, *b)) {
    if (lower(*b, *c))
      std::iter_swap(result, b);
    else if (lower(*a, *c))
      std::iter_swap(result, c);
    else
      std::iter_swap(result, a);
  } else if (lower(*a, *c)) {
    std::iter_swap(result, a);
  } else if (lower(*b, *c)) {
    std::iter_swap(result, c);
  } else {
    std::iter_swap(result, b);
  }
}

// std::__unguarded_partition_pivot. Its scans stop, from the left, at the words not below the
// pivot and, from the right, at those not above it, each pair of stops swapped until they cross;
// a scan that passes the other's last swap stops at it. The stops are the same in the words as
// they were before any swap, listed up front.
std::uint32_t* partition_at_pivot(std::uint32_t* first, std::uint32_t* last, TopByteScratch& scratch) {
  move_median_to_first(first, first + 1, first + (last - first) / 2, last - 1);
  const unsigned pivot = key(*first);
  const int n = int(last - first);
  int* above = scratch.above.data();
  int* below = scratch.below.data();
  int ups = 0, downs = 0;
  for (int p = 1; p < n; ++p) {
    above[ups] = p;
    ups += key(first[p]) >= pivot;
  }
  for (int p = n - 1; p >= 1; --p) {
    below[downs] = p;
    downs += key(first[p]) <= pivot;
  }
  int left = 0, right = n;
  for (int i = 0;; ++i) {
    const int from_left = i < ups && above[i] < right ? above[i] : right;
    const int from_right = i < downs && below[i] > left ? below[i] : left;
    if (from_left >= from_right) return first + from_left;
    std::swap(first[from_left], first[from_right]);
    left = from_left, right = from_right;
  }
}

// The parts the introsort leaves to its last insertion pass that hold positions of the range:
// one run of words, as the parts lie in order.
struct Window {
  std::uint32_t* first;
  std::uint32_t* last;
  void take(std::uint32_t* part_first, std::uint32_t* part_last) {
    first = std::min(first, part_first), last = std::max(last, part_last);
  }
};

// std::__introsort_loop, leaving the parts wholly outside [from, to).
void introsort_within(std::uint32_t* first, std::uint32_t* last, int depth_limit, const std::uint32_t* from,
                      const std::uint32_t* to, TopByteScratch& scratch, Window& window) {
  while (last - first > kSmallPart) {
    if (last <= from || first >= to) return;
    if (depth_limit == 0) {
      std::partial_sort(first, last, last, lower);
      window.take(first, last);
      return;
    }
    --depth_limit;
    std::uint32_t* cut = partition_at_pivot(first, last, scratch);
    introsort_within(cut, last, depth_limit, from, to, scratch, window);
    last = cut;
  }
  if (last > from && first < to) window.take(first, last);
}

}  // namespace

void order_by_top_byte_within(std::uint32_t* words, std::size_t count, std::size_t from, std::size_t to,
                              TopByteScratch& scratch) {
  to = std::min(to, count);
  if (from >= to) return;
  scratch.above.resize(count);
  scratch.below.resize(count);
  scratch.ordered.resize(count);
  Window window{words + to, words + from};
  introsort_within(words, words + count, 2 * (int(std::bit_width(count)) - 1), words + from, words + to, scratch,
                   window);
  // The insertion pass over parts in order moves each word only past larger ones: a stable
  // ordering by the byte, which moves no word out of its part, so only the window's are ordered.
  unsigned lowest = 255, highest = 0;
  for (const std::uint32_t* word = window.first; word < window.last; ++word)
    lowest = std::min(lowest, key(*word)), highest = std::max(highest, key(*word));
  std::array<std::size_t, 257> starts{};
  for (const std::uint32_t* word = window.first; word < window.last; ++word) ++starts[key(*word) - lowest + 1];
  for (unsigned k = 1; k <= highest - lowest; ++k) starts[k] += starts[k - 1];
  for (const std::uint32_t* word = window.first; word < window.last; ++word)
    scratch.ordered[starts[key(*word) - lowest]++] = *word;
  const std::size_t offset = std::size_t(window.first - words);
  std::copy(scratch.ordered.begin() + std::ptrdiff_t(from - offset),
            scratch.ordered.begin() + std::ptrdiff_t(to - offset), words + from);
}

}  // namespace jwapp
