// The toolchain's introsort by a word's top byte, pruned to the parts holding a range of positions, each
// partition's stops listed sixteen words at a time where AVX-512 runs.
#include "top_byte_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include <immintrin.h>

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

// The positions from 1 on of the words whose key is not below the pivot, in order; and from
// n - 1 down to 1 of those whose key is not above it.
int stops_not_below(const std::uint32_t* first, int n, unsigned pivot, int* above) {
  int ups = 0;
  for (int p = 1; p < n; ++p) {
    above[ups] = p;
    ups += key(first[p]) >= pivot;
  }
  return ups;
}

int stops_not_above(const std::uint32_t* first, int n, unsigned pivot, int* below) {
  int downs = 0;
  for (int p = n - 1; p >= 1; --p) {
    below[downs] = p;
    downs += key(first[p]) <= pivot;
  }
  return downs;
}

// The same lists sixteen words at a time, each block's stops packed in a register and stored
// whole: a list takes up to sixteen entries past its end. The masked forms: GCC 12 warns of
// the unset lanes the plain ones pass along.
constexpr __mmask16 kAll = 0xFFFF;

__attribute__((target("avx512f"))) int stops_not_below_by_sixteens(const std::uint32_t* first, int n, unsigned pivot,
                                                                   int* above) {
  const __m512i at_pivot = _mm512_set1_epi32(int(pivot));
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  int ups = 0;
  for (int p = 1; p < n; p += 16) {
    const __mmask16 within = n - p >= 16 ? kAll : __mmask16((1u << (n - p)) - 1);
    const __m512i keys = _mm512_maskz_srli_epi32(kAll, _mm512_maskz_loadu_epi32(within, first + p), 24);
    const __mmask16 stops = _mm512_mask_cmpge_epu32_mask(within, keys, at_pivot);
    const __m512i positions = _mm512_add_epi32(_mm512_set1_epi32(p), lanes);
    _mm512_storeu_si512(above + ups, _mm512_maskz_compress_epi32(stops, positions));
    ups += std::popcount(unsigned(stops));
  }
  return ups;
}

// Lane k of a block holds the word at p - k.
__attribute__((target("avx512f"))) int stops_not_above_by_sixteens(const std::uint32_t* first, int n, unsigned pivot,
                                                                   int* below) {
  const __m512i at_pivot = _mm512_set1_epi32(int(pivot));
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  int downs = 0;
  for (int p = n - 1; p >= 1; p -= 16) {
    // The last block starts at 1, and only its first p lanes hold words.
    const int start = std::max(1, p - 15);
    const __mmask16 within = p >= 16 ? kAll : __mmask16((1u << p) - 1);
    const __m512i block = _mm512_maskz_loadu_epi32(kAll, first + start);
    const __m512i words =
        _mm512_maskz_permutexvar_epi32(kAll, _mm512_sub_epi32(_mm512_set1_epi32(p - start), lanes), block);
    const __m512i keys = _mm512_maskz_srli_epi32(kAll, words, 24);
    const __mmask16 stops = _mm512_mask_cmple_epu32_mask(within, keys, at_pivot);
    const __m512i positions = _mm512_sub_epi32(_mm512_set1_epi32(p), lanes);
    _mm512_storeu_si512(below + downs, _mm512_maskz_compress_epi32(stops, positions));
    downs += std::popcount(unsigned(stops));
  }
  return downs;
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
  static const bool by_sixteens = __builtin_cpu_supports("avx512f");
  const int ups = (by_sixteens ? stops_not_below_by_sixteens : stops_not_below)(first, n, pivot, above);
  const int downs = (by_sixteens ? stops_not_above_by_sixteens : stops_not_above)(first, n, pivot, below);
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
  scratch.above.resize(count + 16);
  scratch.below.resize(count + 16);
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
