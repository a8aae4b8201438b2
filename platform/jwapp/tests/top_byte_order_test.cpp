// A page's column paper is the mean of the samples std::sort puts in a range of positions, ties
// between greys of other colours falling as its introsort lets them: the library's pruned copy
// of that sort must put the very same words there.
#include "top_byte_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

bool lower(std::uint32_t a, std::uint32_t b) { return (a >> 24) < (b >> 24); }

// Greys drawn from a few values (ties everywhere, as on paper), from all, one value only,
// already in order and in reverse; each word's colour its place, so that every tie shows.
std::vector<std::uint32_t> drawn_words(int kind, std::size_t count, std::mt19937& random) {
  std::vector<std::uint32_t> words(count);
  for (std::size_t i = 0; i < count; ++i) {
    unsigned grey = 0;
    switch (kind) {
      case 0: grey = 200 + random() % 6; break;
      case 1: grey = random() % 256; break;
      case 2: grey = 230; break;
      case 3: grey = unsigned(255 * i / std::max<std::size_t>(1, count)); break;
      default: grey = unsigned(255 - 255 * i / std::max<std::size_t>(1, count)); break;
    }
    words[i] = grey << 24 | std::uint32_t(i);
  }
  return words;
}

TEST(TopByteOrder, SameWordsInTheRangeAsStdSort) {
  std::mt19937 random(5);
  const char* const kinds[] = {"few greys", "all greys", "one grey", "in order", "in reverse"};
  jwapp::TopByteScratch scratch;
  for (int kind = 0; kind < 5; ++kind)
    for (std::size_t count :
         {std::size_t(1), std::size_t(16), std::size_t(17), std::size_t(40), std::size_t(477), std::size_t(1021)})
      for (int round = 0; round < 20; ++round) {
        const std::vector<std::uint32_t> words = drawn_words(kind, count, random);
        const std::size_t from = random() % count, to = from + 1 + random() % (count - from);
        SCOPED_TRACE(std::string(kinds[kind]) + ", " + std::to_string(count) + " words, " + std::to_string(from) +
                     " to " + std::to_string(to));
        std::vector<std::uint32_t> sorted = words, ordered = words;
        std::sort(sorted.begin(), sorted.end(), lower);
        jwapp::order_by_top_byte_within(ordered.data(), count, from, to, scratch);
        EXPECT_TRUE(std::equal(sorted.begin() + std::ptrdiff_t(from), sorted.begin() + std::ptrdiff_t(to),
                               ordered.begin() + std::ptrdiff_t(from)));
      }
}

}  // namespace
