// The gate of the sample callbacks.
#include "callback_gate.h"

namespace camvex {

// Counts the calls inside under one mutex. A Pass checks the flag and counts itself in one step,
// so close() either turns it away or waits for its destructor.
void CallbackGate::open() {
  std::lock_guard guard(lock_);
  open_ = true;
}

void CallbackGate::close() {
  std::unique_lock guard(lock_);
  open_ = false;
  left_.wait(guard, [this] { return inside_ == 0; });
}

CallbackGate::Pass::Pass(CallbackGate& gate) : gate_(gate) {
  std::lock_guard guard(gate_.lock_);
  admitted_ = gate_.open_;
  if (admitted_) ++gate_.inside_;
}

CallbackGate::Pass::~Pass() {
  if (!admitted_) return;
  std::lock_guard guard(gate_.lock_);
  if (--gate_.inside_ == 0) gate_.left_.notify_all();
}

}  // namespace camvex
