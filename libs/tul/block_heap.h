// Library blocks: zero-filled blocks (from the heap, or mapped when large) that any deliverable may
// free through TUL_Free.
#pragma once

#include <cstddef>

namespace tul {

// A zero-filled block of `size` bytes, or nullptr.
void* allocate_block(std::size_t size);

// Releases a block of allocate_block; a pointer that is no live block is ignored.
void release_block(void* block);

}  // namespace tul
