// Words ordered by their top byte as std::sort orders them, at a range of positions only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace jwapp {

// Room the ordering works in, kept from one call to the next.
struct TopByteScratch {
  std::vector<int> above, below;
  std::vector<std::uint32_t> ordered;
};

// Puts at positions from to to of the count words the words that std::sort(words, words + count,
// by their top byte alone) puts there, in its order. Ties decide the bytes of what is made from
// the range, so the steps are those of the toolchain's introsort (median of three, unguarded
// partition, a last insertion pass over parts of sixteen), done faster: each partition's swaps are
// found by two passes without a branch a word, a part wholly outside the range is left as it is,
// which cannot change what lands in the range, and the last insertion pass, a stable ordering by
// the byte that keeps every word in its part, is one counting pass over the parts holding the
// range. The words outside the range are left in no set order.
void order_by_top_byte_within(std::uint32_t* words, std::size_t count, std::size_t from, std::size_t to,
                              TopByteScratch& scratch);

}  // namespace jwapp
