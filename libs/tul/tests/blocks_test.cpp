// Library blocks: zero-filled sizes, zero and negative sizes, foreign pointers and other threads.
#include <tul/tul.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

TEST(Blocks, AllocGivesZeroFilledBlocksOfTheSizeAsked) {
  for (int size : {1, 16, 4096, 1 << 20}) {
    auto* block = static_cast<std::uint8_t*>(TUL_Alloc(size));
    ASSERT_NE(block, nullptr) << size;
    for (int i = 0; i < size; ++i) {
      ASSERT_EQ(block[i], 0) << "size " << size << " byte " << i;
    }
    block[size - 1] = 0xFF;  // the whole size is writable (the sanitizer checks it)
    TUL_Free(block);
  }
}

TEST(Blocks, ZeroSizeGivesAFreeableBlockAndNegativeSizeNothing) {
  void* empty = TUL_Alloc(0);
  EXPECT_NE(empty, nullptr);
  TUL_Free(empty);
  EXPECT_EQ(TUL_Alloc(-1), nullptr);
}

TEST(Blocks, FreeIgnoresWhatIsNoLiveBlock) {
  TUL_Free(nullptr);

  int on_stack = 0;
  TUL_Free(&on_stack);

  auto* block = static_cast<char*>(TUL_Alloc(64));
  ASSERT_NE(block, nullptr);
  TUL_Free(block + 8);  // inside a block, not its start
  TUL_Free(block);
  TUL_Free(block);  // already freed: the heap must stay sound
  void* next = TUL_Alloc(64);
  EXPECT_NE(next, nullptr);
  TUL_Free(next);
}

TEST(Blocks, BlocksMoveBetweenThreads) {
  constexpr int kThreads = 8;
  constexpr int kBlocksPerThread = 2000;
  std::vector<std::vector<void*>> made(kThreads);
  std::vector<std::thread> makers;
  for (int t = 0; t < kThreads; ++t) {
    makers.emplace_back([&made, t] {
      for (int i = 0; i < kBlocksPerThread; ++i) {
        made[t].push_back(TUL_Alloc(32 + i % 100));
      }
    });
  }
  for (auto& thread : makers) {
    thread.join();
  }
  // Every thread frees what another one allocated.
  std::vector<std::thread> freers;
  for (int t = 0; t < kThreads; ++t) {
    freers.emplace_back([&made, t] {
      for (void* block : made[(t + 1) % kThreads]) {
        ASSERT_NE(block, nullptr);
        TUL_Free(block);
      }
    });
  }
  for (auto& thread : freers) {
    thread.join();
  }
}

TEST(Blocks, LargeBlocksAreZeroFilledEachTimeTheyAreHadAgain) {
  // Frame sizes of the live path, each freed dirty and asked for again at once and after a pause.
  for (int size : {1280 * 960 * 3, 4608 * 3456, 4608 * 3456 * 3}) {
    for (int round = 0; round < 6; ++round) {
      auto* block = static_cast<std::uint8_t*>(TUL_Alloc(size));
      ASSERT_NE(block, nullptr) << size;
      const auto first_set = std::find_if(block, block + size, [](std::uint8_t b) { return b != 0; });
      ASSERT_EQ(first_set, block + size) << "size " << size << " round " << round << " byte " << (first_set - block);
      std::memset(block, 0xA5, static_cast<std::size_t>(size));
      TUL_Free(block);
      if (round % 2 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
}
