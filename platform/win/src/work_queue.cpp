// The shared workers behind queue_work_item.
#include <win/work_queue.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <win/thread.h>

namespace win {
namespace {

// Work items wait in one queue served by detached threads, which are started on demand up to a
// fixed number and never exit. A long item that finds them all started and taken gets a thread of
// its own instead. One lock guards the queue and both counters, and items run outside it with
// their exceptions swallowed.
void run_guarded(const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    // The item's own business; the worker must stay.
  }
}

class WorkerPool {
 public:
  explicit WorkerPool(unsigned shared_workers) : shared_workers_(shared_workers) {}

  bool queue(std::function<void()> work, WorkItemLength length) {
    std::unique_lock lock(lock_);
    // Idle workers may already be spoken for: with two idle and two items pending, none is free
    // for a third.
    const bool worker_free = idle_ > pending_.size();
    if (length == WorkItemLength::long_item && !worker_free && started_ >= shared_workers_) {
      lock.unlock();
      return start_own_thread(std::move(work));
    }
    pending_.push_back(std::move(work));
    if (!worker_free && started_ < shared_workers_ && !start_shared_worker()) {
      // If no thread can be started, existing workers will still reach the item. With none at all
      // it is taken back, and it is still the last one because the lock was never released.
      if (started_ == 0) {
        pending_.pop_back();
        return false;
      }
    }
    lock.unlock();
    available_.notify_one();
    return true;
  }

 private:
  // Called with the lock held.
  bool start_shared_worker() {
    try {
      std::thread([this] { serve(); }).detach();
    } catch (const std::system_error&) {
      return false;
    }
    ++started_;
    return true;
  }

  static bool start_own_thread(std::function<void()> work) {
    try {
      std::thread([work = std::move(work)] {
        set_current_thread_name("work item");
        run_guarded(work);
      }).detach();
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  [[noreturn]] void serve() {
    set_current_thread_name("work item");
    for (;;) {
      // Declared inside the loop so that an item's captures are destroyed before the worker waits
      // again.
      std::function<void()> work;
      {
        std::unique_lock lock(lock_);
        ++idle_;
        available_.wait(lock, [this] { return !pending_.empty(); });
        --idle_;
        work = std::move(pending_.front());
        pending_.pop_front();
      }
      run_guarded(work);
    }
  }

  const unsigned shared_workers_;
  std::mutex lock_;
  std::condition_variable available_;
  std::deque<std::function<void()>> pending_;
  std::size_t idle_ = 0;
  unsigned started_ = 0;
};

// At least one worker is allowed, because hardware_concurrency may return 0.
WorkerPool& pool() {
  // Never destroyed: the workers outlive static destruction like the system pool's threads.
  static WorkerPool* const instance = new WorkerPool(std::max(1u, std::thread::hardware_concurrency()));
  return *instance;
}

}  // namespace

// An empty function is refused here; a worker would only swallow the exception from calling it.
bool queue_work_item(std::function<void()> work, WorkItemLength length) {
  if (!work) return false;
  return pool().queue(std::move(work), length);
}

}  // namespace win
