// Library blocks in a sharded registry, so that foreign or twice-freed pointers are ignored.
#include "block_heap.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_set>

namespace tul {
namespace {

// Every live block is registered, so that a pointer that was never a block, or a block
// freed twice, is recognised and ignored instead of corrupting the heap. The registry is
// split into shards to keep threads that allocate at once from queueing on one lock.
class BlockRegistry {
 public:
  void add(void* block) {
    Shard& shard = shard_of(block);
    std::lock_guard lock(shard.mutex);
    shard.keys.insert(key_of(block));
  }

  bool remove(void* block) {
    Shard& shard = shard_of(block);
    std::lock_guard lock(shard.mutex);
    return shard.keys.erase(key_of(block)) == 1;
  }

 private:
  struct Shard {
    std::mutex mutex;
    std::unordered_set<std::uintptr_t> keys;
  };

  // Addresses are stored scrambled so that a leak checker does not take the registry
  // for an owner: a block its receiver never frees must still show up as a leak.
  static std::uintptr_t key_of(void* block) {
    return reinterpret_cast<std::uintptr_t>(block) ^ std::uintptr_t{0xA5A5A5A5A5A5A5A5};
  }

  Shard& shard_of(void* block) {
    // Heap addresses share their low bits; drop them before choosing a shard.
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    return shards_[(address >> 4) % shards_.size()];
  }

  std::array<Shard, 32> shards_;
};

BlockRegistry& registry() {
  // Never destroyed: blocks may still be freed by other libraries' static destructors.
  static BlockRegistry* instance = new BlockRegistry;
  return *instance;
}

}  // namespace

void* allocate_block(std::size_t size) {
  void* block = std::calloc(size == 0 ? 1 : size, 1);
  if (block == nullptr) {
    return nullptr;
  }
  try {
    registry().add(block);
  } catch (const std::bad_alloc&) {
    std::free(block);
    return nullptr;
  }
  return block;
}

void release_block(void* block) {
  if (block != nullptr && registry().remove(block)) {
    std::free(block);
  }
}

}  // namespace tul
