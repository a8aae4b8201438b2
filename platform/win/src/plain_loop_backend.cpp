// The plain backend's loop: pump the thread's messages, then sleep until woken or the next timer is due.
#include "plain_loop_backend.h"

namespace win {

void PlainLoopDriver::wake() {
  if (woken_.exchange(true)) return;
  std::lock_guard guard(lock_);
  woken_changed_.notify_one();
}

void PlainLoopDriver::run(const LoopFrame& frame) {
  while (!loop_ended(frame)) {
    const auto timer_delay = pump_messages();
    if (loop_ended(frame)) return;
    std::unique_lock lock(lock_);
    const auto is_woken = [this] { return woken_.load(); };
    if (timer_delay) {
      woken_changed_.wait_for(lock, *timer_delay, is_woken);
    } else {
      woken_changed_.wait(lock, is_woken);
    }
    woken_ = false;
  }
}

}  // namespace win
