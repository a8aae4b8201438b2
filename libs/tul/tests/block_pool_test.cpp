// The pool of large blocks: cleared before they are handed out again, sizes that fit, room and
// life limits, and every kept block released in the end.
#include "block_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMiB = std::size_t{1} << 20;

std::mutex released_mutex;
std::vector<void*> released;

void release_for_test(void* block, const tul::Mapping&) {
  std::lock_guard lock(released_mutex);
  released.push_back(block);
  std::free(block);
}

// Addresses come back from the heap: each test starts from an empty record.
void forget_released() {
  std::lock_guard lock(released_mutex);
  released.clear();
}

bool was_released(void* block) {
  std::lock_guard lock(released_mutex);
  return std::find(released.begin(), released.end(), block) != released.end();
}

// A block full of ones, as a caller leaves it.
void* used_block(std::size_t size) {
  void* block = std::malloc(size);
  std::memset(block, 0xFF, size);
  return block;
}

tul::Mapping heap_block(std::size_t size) { return tul::Mapping{nullptr, 0, size}; }

// Clearing runs on the pool's own thread: wait until the block is handed out or give up.
void* take_when_cleared(tul::BlockPool& pool, std::size_t size, tul::Mapping& mapping) {
  for (int attempt = 0; attempt < 2000; ++attempt) {
    if (void* block = pool.take(size, mapping)) return block;
    std::this_thread::sleep_for(1ms);
  }
  return nullptr;
}

// A block kept, cleared, taken and kept again, as a frame's block between two frames.
void* kept_again(tul::BlockPool& pool, std::size_t size) {
  void* block = used_block(size);
  if (!pool.keep(block, heap_block(size))) return nullptr;
  tul::Mapping mapping;
  if (take_when_cleared(pool, size, mapping) != block || !pool.keep(block, mapping)) return nullptr;
  return block;
}

constexpr tul::BlockPool::Limits kLimits{kMiB, 8 * kMiB, std::chrono::milliseconds{60000}};

TEST(BlockPool, KeptBlockComesBackClearedForAnyFittingSize) {
  // The same size, a little less, and a quarter less: all take the kept block.
  for (std::size_t asked : {4 * kMiB, 4 * kMiB - 100, 3 * kMiB + kMiB / 4}) {
    tul::BlockPool pool(kLimits, release_for_test);
    void* block = used_block(4 * kMiB);
    ASSERT_TRUE(pool.keep(block, heap_block(4 * kMiB)));
    tul::Mapping mapping;
    void* again = take_when_cleared(pool, asked, mapping);
    ASSERT_EQ(again, block) << asked;
    EXPECT_EQ(mapping.size, 4 * kMiB);
    const auto* bytes = static_cast<const std::uint8_t*>(again);
    EXPECT_TRUE(std::all_of(bytes, bytes + mapping.size, [](std::uint8_t b) { return b == 0; })) << asked;
    EXPECT_EQ(pool.take(asked, mapping), nullptr) << "a block is handed out once";
    std::free(again);
  }
}

TEST(BlockPool, NoBlockForSizesItDoesNotFit) {
  tul::BlockPool pool(kLimits, release_for_test);
  void* block = kept_again(pool, 4 * kMiB);
  ASSERT_NE(block, nullptr);
  tul::Mapping mapping;
  for (std::size_t asked : {4 * kMiB + 1, 2 * kMiB, kMiB / 2}) {
    EXPECT_EQ(pool.take(asked, mapping), nullptr) << asked;
  }
  EXPECT_EQ(take_when_cleared(pool, 4 * kMiB, mapping), block);
  std::free(block);
}

TEST(BlockPool, RefusesSmallAndOversizedBlocksAndMakesRoomFromTheOldest) {
  forget_released();
  tul::BlockPool pool(kLimits, release_for_test);
  void* small = used_block(kMiB / 2);
  void* oversized = used_block(9 * kMiB);
  EXPECT_FALSE(pool.keep(small, heap_block(kMiB / 2)));
  EXPECT_FALSE(pool.keep(oversized, heap_block(9 * kMiB)));
  std::free(small);
  std::free(oversized);

  void* first = used_block(4 * kMiB);
  void* second = used_block(3 * kMiB);
  ASSERT_TRUE(pool.keep(first, heap_block(4 * kMiB)));
  ASSERT_TRUE(pool.keep(second, heap_block(3 * kMiB)));
  // Once both are cleared, a third that does not fit beside them puts out the oldest.
  tul::Mapping mapping;
  ASSERT_EQ(take_when_cleared(pool, 4 * kMiB, mapping), first);
  ASSERT_EQ(take_when_cleared(pool, 3 * kMiB, mapping), second);
  ASSERT_TRUE(pool.keep(first, heap_block(4 * kMiB)));
  ASSERT_TRUE(pool.keep(second, heap_block(3 * kMiB)));
  ASSERT_NE(take_when_cleared(pool, 3 * kMiB, mapping), nullptr);
  ASSERT_TRUE(pool.keep(second, heap_block(3 * kMiB)));
  void* third = used_block(2 * kMiB);
  std::this_thread::sleep_for(50ms);  // let the clearer finish with second
  ASSERT_TRUE(pool.keep(third, heap_block(2 * kMiB)));
  EXPECT_TRUE(was_released(first));
  EXPECT_FALSE(was_released(second));
}

TEST(BlockPool, ReleasesBlocksNotTakenWithinTheirLifeAndAllWhenDestroyed) {
  forget_released();
  void* expiring = used_block(2 * kMiB);
  void* lasting = used_block(2 * kMiB);
  {
    tul::BlockPool short_lived({kMiB, 8 * kMiB, std::chrono::milliseconds{20}}, release_for_test);
    ASSERT_TRUE(short_lived.keep(expiring, heap_block(2 * kMiB)));
    for (int attempt = 0; attempt < 2000 && !was_released(expiring); ++attempt) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(was_released(expiring));

    tul::BlockPool long_lived(kLimits, release_for_test);
    ASSERT_TRUE(long_lived.keep(lasting, heap_block(2 * kMiB)));
    EXPECT_FALSE(was_released(lasting));
  }
  EXPECT_TRUE(was_released(lasting));
}

TEST(BlockPool, AForkedChildNeitherKeepsNorTakesBlocks) {
  tul::BlockPool pool(kLimits, release_for_test);
  void* block = kept_again(pool, 2 * kMiB);
  ASSERT_NE(block, nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // The clearer did not come along: a kept block would never be cleared.
    void* own = used_block(2 * kMiB);
    tul::Mapping taken;
    const bool refused = !pool.keep(own, heap_block(2 * kMiB)) && pool.take(2 * kMiB, taken) == nullptr;
    _exit(refused ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  tul::Mapping mapping;
  EXPECT_EQ(take_when_cleared(pool, 2 * kMiB, mapping), block);
  std::free(block);
}

}  // namespace
