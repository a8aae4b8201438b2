// BSTR blocks: the length prefix before the text, allocation with the terminating nul, and release.
#include <win/bstr.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace win {
namespace {

using LengthPrefix = std::uint32_t;

LengthPrefix* prefix_of(BSTR text) { return reinterpret_cast<LengthPrefix*>(text) - 1; }

}  // namespace

// The prefix holds the text's length in bytes without the nul: "abc" stores 6 in a block of 4 + 6
// + 2 = 12 bytes. The result points past the prefix, so only free_bstr can release it.
BSTR alloc_bstr(std::u16string_view text) {
  const std::size_t bytes = text.size() * sizeof(char16_t);
  // Keeps the whole block's size within 32 bits, so the cast below cannot cut the length.
  if (bytes > std::numeric_limits<LengthPrefix>::max() - sizeof(LengthPrefix) - sizeof(char16_t)) return nullptr;
  auto* block = static_cast<LengthPrefix*>(std::malloc(sizeof(LengthPrefix) + bytes + sizeof(char16_t)));
  if (block == nullptr) return nullptr;
  block[0] = static_cast<LengthPrefix>(bytes);
  auto* characters = reinterpret_cast<char16_t*>(block + 1);
  // An empty view may carry a null pointer, which memcpy must not get.
  if (bytes > 0) std::memcpy(characters, text.data(), bytes);
  characters[text.size()] = u'\0';
  return characters;
}

void free_bstr(BSTR text) {
  if (text != nullptr) std::free(prefix_of(text));
}

UINT bstr_length(BSTR text) { return text == nullptr ? 0 : *prefix_of(text) / sizeof(char16_t); }

std::u16string_view bstr_view(BSTR text) { return {text, bstr_length(text)}; }

}  // namespace win
