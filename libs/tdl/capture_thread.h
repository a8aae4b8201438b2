// The delivery thread that every stream back end runs: a loop of short steps, stopped with a bounded wait.
#pragma once

#include "backend.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tdl {

class CaptureThread {
 public:
  // One step waits a short while for a sample and delivers it; false ends the loop.
  // The step owns what it touches, so a thread abandoned after a timed-out stop stays safe.
  using Step = std::function<bool(const std::atomic<bool>& stopping)>;

  CaptureThread() = default;
  CaptureThread(const CaptureThread&) = delete;
  CaptureThread& operator=(const CaptureThread&) = delete;
  ~CaptureThread();

  void start(Step step);
  bool running() const;
  // 0 once the loop has ended, ETIMEDOUT when it did not within kStateWaitBound (the thread is then
  // left to finish on its own).
  Status stop();

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    std::atomic<bool> stopping{false};
  };
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace tdl
