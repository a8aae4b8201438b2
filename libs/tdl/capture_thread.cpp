// The delivery thread every stream back end runs, stopped with a bounded wait.
#include "capture_thread.h"

#include <cerrno>

namespace tdl {

// Runs a step function over and over on its own thread until the step returns false or a stop is
// asked for, with the flags in a block shared by both sides.
CaptureThread::~CaptureThread() { stop(); }

void CaptureThread::start(Step step) {
  stop();
  auto shared = std::make_shared<Shared>();
  shared_ = shared;
  thread_ = std::thread([shared, step = std::move(step)] {
    while (!shared->stopping.load() && step(shared->stopping)) {
    }
    std::lock_guard lock(shared->mutex);
    shared->finished = true;
    shared->ended.notify_all();
  });
}

bool CaptureThread::running() const {
  if (!shared_) return false;
  std::lock_guard lock(shared_->mutex);
  return !shared_->finished;
}

Status CaptureThread::stop() {
  if (!thread_.joinable()) return 0;
  shared_->stopping = true;
  std::unique_lock lock(shared_->mutex);
  if (!shared_->ended.wait_for(lock, kStateWaitBound, [&] { return shared_->finished; })) {
    lock.unlock();
    // The detached thread keeps its own reference to the shared block, so dropping ours here does
    // not pull the mutex from under it.
    thread_.detach();
    shared_.reset();
    return ETIMEDOUT;
  }
  lock.unlock();
  thread_.join();
  shared_.reset();
  return 0;
}

}  // namespace tdl
