// The loop backend of console programs and tests: a condition variable per thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <win/message_backend.h>

namespace win {

class PlainLoopDriver final : public LoopDriver {
 public:
  void wake() override;
  void run(const LoopFrame& frame) override;

 private:
  std::mutex lock_;
  std::condition_variable woken_changed_;
  // Set before the lock is taken to notify, so a wake that finds it already set can skip
  // the lock: the loop has not slept since the earlier wake.
  std::atomic<bool> woken_{false};
};

class PlainLoopBackend final : public LoopBackend {
 public:
  std::unique_ptr<LoopDriver> make_driver() override { return std::make_unique<PlainLoopDriver>(); }
};

}  // namespace win
