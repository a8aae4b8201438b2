// Work items: long items never wait, short ones queue behind busy workers.
#include <win/work_queue.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Counts started items and holds them until released.
class Gate {
 public:
  // Counts the item before blocking it, so a held item is already seen as started. Each released
  // unit lets one item through, and units released early are kept for items that come later.
  void enter() {
    std::unique_lock lock(lock_);
    ++started_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_ > 0; });
    --released_;
  }
  bool wait_started(int count, std::chrono::milliseconds timeout = 10s) {
    std::unique_lock lock(lock_);
    // Gives false if the count is not reached in time, so a stuck queue fails the test instead of
    // hanging it.
    return changed_.wait_for(lock, timeout, [&] { return started_ >= count; });
  }
  int started() {
    std::lock_guard guard(lock_);
    return started_;
  }
  void release(int count) {
    std::lock_guard guard(lock_);
    released_ += count;
    // Items and the test wait on the same condition variable, so waking just one could pick a
    // waiter whose condition is still false.
    changed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int started_ = 0;
  int released_ = 0;
};

TEST(WorkQueue, LongItemsAllStartAtOnce) {
  constexpr int kItems = 20;
  // Shared ownership keeps the gate alive for items that are still leaving it when the test
  // returns.
  auto gate = std::make_shared<Gate>();
  for (int i = 0; i < kItems; ++i) {
    ASSERT_TRUE(win::queue_work_item([gate] { gate->enter(); }, win::WorkItemLength::long_item));
  }
  // No item is released yet, so all 20 can have started only if none waits for another to finish.
  EXPECT_TRUE(gate->wait_started(kItems));
  gate->release(kItems);
}

TEST(WorkQueue, ShortItemsBeyondTheWorkersWaitTheirTurn) {
  // hardware_concurrency() may return 0 when the count is unknown, hence the minimum of 1.
  const int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  auto gate = std::make_shared<Gate>();
  for (int i = 0; i < workers + 1; ++i) {
    ASSERT_TRUE(win::queue_work_item([gate] { gate->enter(); }));
  }
  ASSERT_TRUE(gate->wait_started(workers));
  // Gives a wrongly started extra item time to show itself. With 4 workers, 5 items are queued and
  // 4 may have started.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(gate->started(), workers);
  gate->release(1);
  EXPECT_TRUE(gate->wait_started(workers + 1));
  // Together with the single release above this frees all workers + 1 items, so none stays blocked
  // into the next test.
  gate->release(workers);
}

TEST(WorkQueue, ItemQueuedFromAnItemRuns) {
  auto gate = std::make_shared<Gate>();
  // Released in advance so that neither item blocks, which lets the test pass even with a single
  // worker.
  gate->release(2);
  ASSERT_TRUE(win::queue_work_item([gate] {
    win::queue_work_item([gate] { gate->enter(); });
    gate->enter();
  }));
  EXPECT_TRUE(gate->wait_started(2));
}

TEST(WorkQueue, ThrowingItemKeepsItsWorker) {
  auto gate = std::make_shared<Gate>();
  gate->release(1);
  const int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // One failing item per worker: if an exception cost a worker, the last item might find none
  // left.
  for (int i = 0; i < workers; ++i) {
    ASSERT_TRUE(win::queue_work_item([] { throw std::runtime_error("item failed"); }));
  }
  ASSERT_TRUE(win::queue_work_item([gate] { gate->enter(); }));
  EXPECT_TRUE(gate->wait_started(1));
}

TEST(WorkQueue, EmptyWorkIsRefused) { EXPECT_FALSE(win::queue_work_item({})); }

}  // namespace
