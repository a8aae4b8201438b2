// Large library blocks kept after they are freed, cleared off the callers' threads and handed out
// again, so that a frame of the size of the last one gets a zeroed block without its pages being
// faulted in and cleared while the caller waits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

#include <unistd.h>
#include <vector>

namespace tul {

// Where a block lives: a heap block (length 0) or one mapped from the kernel.
struct Mapping {
  void* start = nullptr;
  std::size_t length = 0;  // 0: a heap block
  std::size_t size = 0;    // bytes the block was asked for
};

class BlockPool {
 public:
  struct Limits {
    std::size_t smallest;                   // smaller blocks are not kept
    std::size_t most_bytes;                 // of all kept blocks together
    std::chrono::milliseconds unused_life;  // a cleared block not taken again by then is released
  };
  using Release = void (*)(void* block, const Mapping& mapping);

  BlockPool(Limits limits, Release release);
  // Releases every kept block.
  ~BlockPool();
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  // A cleared block of at least `size` bytes and not much more, or nullptr; mapping tells what it is.
  void* take(std::size_t size, Mapping& mapping);
  // Keeps a freed block for clearing; false when it is too small or finds no room, and the caller
  // releases it. Older cleared blocks make room for it.
  bool keep(void* block, const Mapping& mapping);

 private:
  struct Kept {
    void* block;
    Mapping mapping;
    std::chrono::steady_clock::time_point cleared;
  };

  void clear_freed();
  void release_all(std::vector<Kept>& blocks);

  const Limits limits_;
  const Release release_;
  // A forked child has no clearer: there the pool neither keeps nor hands out blocks.
  const pid_t owner_ = getpid();
  std::mutex mutex_;
  std::condition_variable work_;
  std::deque<Kept> freed_;    // waiting to be cleared
  std::deque<Kept> cleared_;  // oldest first
  std::size_t bytes_ = 0;
  bool stopping_ = false;
  std::thread clearer_;  // started with the first kept block
};

}  // namespace tul
