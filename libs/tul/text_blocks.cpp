// Copying texts into terminated library blocks, and bounded lengths of texts.
#include "text_blocks.h"

#include <climits>
#include <cstring>
#include <string>

#include "block_heap.h"

namespace tul {
namespace {

template <typename Unit>
Unit* copy_to_block(std::basic_string_view<Unit> text) {
  // Blocks are sized by an int (TUL_Alloc), so a larger text cannot be handed out.
  if (text.size() >= INT_MAX / sizeof(Unit)) {
    return nullptr;
  }
  auto* block = static_cast<Unit*>(allocate_block((text.size() + 1) * sizeof(Unit)));
  if (block != nullptr && !text.empty()) {
    std::memcpy(block, text.data(), text.size() * sizeof(Unit));
  }
  return block;
}

template <typename Unit>
int length_of(const Unit* text) {
  const std::size_t length = std::char_traits<Unit>::length(text);
  return length < INT_MAX ? static_cast<int>(length) : -1;
}

}  // namespace

char* narrow_block(std::string_view text) { return copy_to_block(text); }
char16_t* wide_block(std::u16string_view text) { return copy_to_block(text); }

int bounded_length(const char* text) { return length_of(text); }
int bounded_length(const char16_t* text) { return length_of(text); }

}  // namespace tul
