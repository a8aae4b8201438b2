// Pages prepared on worker threads a bounded number ahead of their writer, and handed to the
// writer in page order on the calling thread: the slow part of an export (decoding and encoding
// pictures) runs on every core while the file is written in one pass, and memory holds only the
// pages in flight, never the whole document.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Calls prepare(i) for every i below `count` on `workers` threads, at most `ahead` pages beyond
// the one the writer waits for, and write(i, page) for each in order on the calling thread. A
// write that returns false stops the run: no page is prepared after it and the pages in flight
// are dropped. An exception of prepare reaches the caller from the write of its page.
template <class Page>
void PrepareInOrder(std::size_t count, int workers, std::size_t ahead, const std::function<Page(std::size_t)>& prepare,
                    const std::function<bool(std::size_t, Page&)>& write) {
  struct Slot {
    std::optional<Page> page;
    std::exception_ptr failure;
    bool done = false;
  };
  ahead = std::max<std::size_t>(ahead, 1);
  std::vector<Slot> slots(ahead);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;     // the next page to hand to a worker
  std::size_t written = 0;  // the page the writer waits for
  bool stopped = false;

  const auto work = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stopped || next >= count || next < written + ahead; });
      if (stopped || next >= count) return;
      const std::size_t index = next++;
      lock.unlock();
      std::optional<Page> page;
      std::exception_ptr failure;
      try {
        page.emplace(prepare(index));
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      Slot& slot = slots[index % ahead];
      slot.page = std::move(page);
      slot.failure = failure;
      slot.done = true;
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  const int started = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(workers, 1)), count));
  for (int i = 0; i < started; ++i) threads.emplace_back(work);

  std::exception_ptr failure;
  for (std::size_t index = 0; index < count && !failure; ++index) {
    std::optional<Page> page;
    {
      std::unique_lock lock(mutex);
      Slot& slot = slots[index % ahead];
      changed.wait(lock, [&] { return slot.done; });
      page = std::move(slot.page);
      failure = slot.failure;
      slot = Slot{};
    }
    bool go_on = false;
    if (!failure) {
      try {
        go_on = write(index, *page);
      } catch (...) {
        failure = std::current_exception();
      }
    }
    std::lock_guard lock(mutex);
    written = index + 1;
    stopped = !go_on || failure != nullptr;
    changed.notify_all();
    if (stopped) break;
  }
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}
