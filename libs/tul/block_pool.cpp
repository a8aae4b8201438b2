// Large blocks cleared on a thread of their own between one use and the next.
#include "block_pool.h"

#include <algorithm>
#include <cstring>

namespace tul {

BlockPool::BlockPool(Limits limits, Release release) : limits_(limits), release_(release) {}

BlockPool::~BlockPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  if (clearer_.joinable()) clearer_.join();
  std::vector<Kept> all(freed_.begin(), freed_.end());
  all.insert(all.end(), cleared_.begin(), cleared_.end());
  release_all(all);
}

void* BlockPool::take(std::size_t size, Mapping& mapping) {
  if (size < limits_.smallest || getpid() != owner_) return nullptr;
  std::lock_guard lock(mutex_);
  // The smallest cleared block that fits, and none a quarter larger than asked: a frame of the
  // same size takes the block of the last one.
  auto best = cleared_.end();
  for (auto kept = cleared_.begin(); kept != cleared_.end(); ++kept) {
    const std::size_t have = kept->mapping.size;
    if (have >= size && have - size <= size / 4 && (best == cleared_.end() || have < best->mapping.size)) best = kept;
  }
  if (best == cleared_.end()) return nullptr;
  void* block = best->block;
  mapping = best->mapping;
  bytes_ -= mapping.size;
  cleared_.erase(best);
  return block;
}

bool BlockPool::keep(void* block, const Mapping& mapping) {
  if (mapping.size < limits_.smallest || mapping.size > limits_.most_bytes || getpid() != owner_) return false;
  std::vector<Kept> evicted;
  bool kept = false;
  {
    std::lock_guard lock(mutex_);
    while (!stopping_ && bytes_ + mapping.size > limits_.most_bytes && !cleared_.empty()) {
      evicted.push_back(cleared_.front());
      bytes_ -= cleared_.front().mapping.size;
      cleared_.pop_front();
    }
    // Blocks still waiting to be cleared are not given up: the clearer is behind, and this one
    // is released as if there were no pool.
    if (!stopping_ && bytes_ + mapping.size <= limits_.most_bytes) {
      freed_.push_back(Kept{block, mapping, {}});
      bytes_ += mapping.size;
      if (!clearer_.joinable()) clearer_ = std::thread([this] { clear_freed(); });
      kept = true;
    }
  }
  if (kept) work_.notify_one();
  release_all(evicted);
  return kept;
}

void BlockPool::clear_freed() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!freed_.empty()) {
      Kept kept = freed_.front();
      freed_.pop_front();
      lock.unlock();
      std::memset(kept.block, 0, kept.mapping.size);
      kept.cleared = std::chrono::steady_clock::now();
      lock.lock();
      cleared_.push_back(kept);
      continue;
    }
    std::vector<Kept> expired;
    const auto now = std::chrono::steady_clock::now();
    while (!cleared_.empty() && now - cleared_.front().cleared >= limits_.unused_life) {
      expired.push_back(cleared_.front());
      bytes_ -= cleared_.front().mapping.size;
      cleared_.pop_front();
    }
    if (!expired.empty()) {
      lock.unlock();
      release_all(expired);
      lock.lock();
      continue;
    }
    if (cleared_.empty()) {
      work_.wait(lock);
    } else {
      work_.wait_until(lock, cleared_.front().cleared + limits_.unused_life);
    }
  }
}

void BlockPool::release_all(std::vector<Kept>& blocks) {
  for (const Kept& kept : blocks) release_(kept.block, kept.mapping);
  blocks.clear();
}

}  // namespace tul
