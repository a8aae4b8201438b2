// Ordered entry of pages finished out of order.
#include "page_turns.h"

namespace ocr {

// Admits pages strictly by number from 0: each waits for next_ to reach it, enter_page runs under
// the lock, and a refusal or abandon turns away all still waiting.
bool PageTurns::enter(int page, const std::function<bool()>& enter_page) {
  std::unique_lock lock(mutex_);
  turn_changed_.wait(lock, [&] { return abandoned_ || next_ == page; });
  if (abandoned_) return false;
  if (!enter_page()) {
    abandoned_ = true;
    turn_changed_.notify_all();
    return false;
  }
  ++next_;
  turn_changed_.notify_all();
  return true;
}

void PageTurns::abandon() {
  std::lock_guard lock(mutex_);
  abandoned_ = true;
  turn_changed_.notify_all();
}

}  // namespace ocr
