#include "side_by_side.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <sched.h>

namespace jwapp {
namespace {

// What the threads of one call share. A thread that starts after every job was taken touches
// nothing but this, so it may outlive the call.
struct Jobs {
  const std::vector<std::function<void()>>* jobs;
  std::size_t count;
  std::vector<std::exception_ptr> failures;
  std::atomic<std::size_t> next{1};  // the first is the calling thread's
  std::mutex mutex;
  std::condition_variable all_done;
  std::size_t done = 0;

  void run(std::size_t i) {
    try {
      (*jobs)[i]();
    } catch (...) {
      failures[i] = std::current_exception();
    }
    std::lock_guard lock(mutex);
    if (++done == count) all_done.notify_all();
  }
  // Jobs not yet taken, one after the other.
  void take() {
    for (std::size_t i; (i = next++) < count;) run(i);
  }
};

bool on_one_processor() {
  cpu_set_t processors;
  CPU_ZERO(&processors);
  return sched_getaffinity(0, sizeof processors, &processors) == 0 && CPU_COUNT(&processors) == 1;
}

}  // namespace

void side_by_side(const std::vector<std::function<void()>>& jobs) {
  if (jobs.empty()) return;
  auto shared = std::make_shared<Jobs>();
  shared->jobs = &jobs;
  shared->count = jobs.size();
  shared->failures.resize(jobs.size());
  // Threads take the jobs in turn, the calling thread too once its own is done: on a loaded
  // machine a new thread may wait milliseconds to run, and its job is then done by another.
  // Where the process may run on one processor only, no thread would run beside the calling
  // one: it takes every job without starting any.
  const bool alone = on_one_processor();
  for (std::size_t i = 1; i < jobs.size() && !alone; ++i) try {
      std::thread([shared] { shared->take(); }).detach();
    } catch (const std::system_error&) {
      break;  // the threads there are take every job
    }
  shared->run(0);
  shared->take();
  std::unique_lock lock(shared->mutex);
  shared->all_done.wait(lock, [&] { return shared->done == shared->count; });
  for (const auto& failure : shared->failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace jwapp
