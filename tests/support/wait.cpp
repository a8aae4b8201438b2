// Polling a condition of another process.
#include <test_support/wait.h>

#include <thread>

namespace test_support {

// Checks the condition before the clock, so one that already holds returns true even with a zero
// timeout; deadline uses the steady clock, which system time changes don't move.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace test_support
