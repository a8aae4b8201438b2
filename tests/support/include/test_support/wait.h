// Waiting for another process: a condition polled until it holds, never a fixed sleep.
#pragma once
#include <chrono>
#include <functional>

namespace test_support {

// Polls the condition every 50 ms; false when it still does not hold after the time-out.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

}  // namespace test_support
