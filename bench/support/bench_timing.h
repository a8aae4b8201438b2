// Timing helpers for benchmarks that run an operation and its floor in turn and report the
// ratio of their medians.
#pragma once

#include <benchmark/benchmark.h>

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

// The work and its floor in turn, so that both see the same load; reports the floor's median
// (floor_ms) and the ratio of the medians (x_floor).
inline void against_floor(benchmark::State& state, const std::function<void()>& work,
                          const std::function<void()>& floor) {
  std::vector<double> work_times, floor_times;
  for (auto _ : state) {
    work_times.push_back(seconds_of(work));
    // Either side may end the benchmark with an error; the timing must not go on after it.
    if (state.error_occurred()) return;
    state.PauseTiming();
    floor_times.push_back(seconds_of(floor));
    if (state.error_occurred()) return;
    state.ResumeTiming();
  }
  // A benchmark that fails before its loop has no times to report.
  if (work_times.empty() || floor_times.empty()) return;
  state.counters["floor_ms"] = median(floor_times) * 1000;
  state.counters["x_floor"] = median(work_times) / median(floor_times);
}

}  // namespace bench_timing
