// Library blocks in a sharded registry, so that foreign or twice-freed pointers are ignored.
#include "block_heap.h"

#include "block_pool.h"

#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

namespace tul {
namespace {

// Blocks from this size on (camera frames and pages) are mapped from the kernel one by one. Its
// pages come zeroed, so no thread clears the block before its writer fills it; each page is zeroed
// where it is first written, which for a conversion running on every core happens on every core.
// The heap would hand back a block freed a moment ago and clear all of it on the calling thread, in
// most cases the longest part of a conversion. Below this size the faults of a fresh mapping cost
// more than the clearing. Both kinds from 1 MB on go to the pool when freed, which clears them off
// the callers' threads for the next block of their size.
constexpr std::size_t kMappedBlock = std::size_t{8} << 20;
// Mapped blocks start on a huge-page boundary, so that their pages fault in a few dozen huge
// pages instead of thousands of small ones where the system grants them.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Every live block is registered, so that a pointer that was never a block, or a block
// freed twice, is recognised and ignored instead of corrupting the heap. The registry is
// split into shards to keep threads that allocate at once from queueing on one lock.
class BlockRegistry {
 public:
  void add(void* block, Mapping mapping) {
    Shard& shard = shard_of(block);
    std::lock_guard lock(shard.mutex);
    shard.blocks.emplace(key_of(block), scrambled(mapping));
  }

  // The block's mapping, taken out of the registry; false for no live block.
  bool remove(void* block, Mapping& mapping) {
    Shard& shard = shard_of(block);
    std::lock_guard lock(shard.mutex);
    const auto found = shard.blocks.find(key_of(block));
    if (found == shard.blocks.end()) return false;
    mapping = scrambled(found->second);
    shard.blocks.erase(found);
    return true;
  }

 private:
  struct Shard {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, Mapping> blocks;
  };

  // Addresses are stored scrambled so that a leak checker does not take the registry
  // for an owner: a block its receiver never frees must still show up as a leak.
  static constexpr std::uintptr_t kScramble = 0xA5A5A5A5A5A5A5A5;
  static std::uintptr_t key_of(void* block) { return reinterpret_cast<std::uintptr_t>(block) ^ kScramble; }
  static Mapping scrambled(Mapping mapping) {
    mapping.start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(mapping.start) ^ kScramble);
    return mapping;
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

// A zeroed mapping of at least `size` bytes whose block starts on a huge-page boundary.
void* map_block(std::size_t size, Mapping& mapping) {
  if (size > SIZE_MAX - kHugePage) return nullptr;
  mapping.length = size + kHugePage;
  mapping.start = mmap(nullptr, mapping.length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping.start == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapping.start);
  void* block = reinterpret_cast<void*>((start + kHugePage - 1) & ~(kHugePage - 1));
  // Only a hint: where the system grants no huge pages nothing changes.
  madvise(block, size & ~(kHugePage - 1), MADV_HUGEPAGE);
  return block;
}

void unmap_block(const Mapping& mapping) { munmap(mapping.start, mapping.length); }

void release(void* block, const Mapping& mapping) { mapping.length > 0 ? unmap_block(mapping) : std::free(block); }

// LeakSanitizer sees no mapping: under it every block comes from the heap, where a block that
// its receiver never frees shows up.
// Nor would it see a block used after it was freed while the pool keeps it: under it no block is kept.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapLargeBlocks = false;
constexpr bool kPoolLargeBlocks = false;
#else
constexpr bool kMapLargeBlocks = true;
constexpr bool kPoolLargeBlocks = true;
#endif

// Frames, their conversions and scalings of the live path come and go at the same few sizes; up to
// a few camera frames' worth are kept, for a moment after the last is freed.
BlockPool& pool() {
  // Never destroyed, as the registry.
  static BlockPool* instance =
      new BlockPool({std::size_t{1} << 20, std::size_t{192} << 20, std::chrono::milliseconds{2000}}, release);
  return *instance;
}

}  // namespace

void* allocate_block(std::size_t size) {
  Mapping mapping;
  void* block = kPoolLargeBlocks ? pool().take(size, mapping) : nullptr;
  if (block == nullptr) {
    block = kMapLargeBlocks && size >= kMappedBlock ? map_block(size, mapping) : std::calloc(size == 0 ? 1 : size, 1);
    mapping.size = size;
  }
  if (block == nullptr) {
    return nullptr;
  }
  try {
    registry().add(block, mapping);
  } catch (const std::bad_alloc&) {
    release(block, mapping);
    return nullptr;
  }
  return block;
}

void release_block(void* block) {
  Mapping mapping;
  if (block != nullptr && registry().remove(block, mapping) && !(kPoolLargeBlocks && pool().keep(block, mapping))) {
    release(block, mapping);
  }
}

}  // namespace tul
