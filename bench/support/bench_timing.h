// Timing helpers for benchmarks that run an operation and its floor in turn and report the
// ratio of their medians.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace bench_timing {

inline double seconds_of(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

}  // namespace bench_timing
