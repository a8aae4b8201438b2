// The brief run ctest makes of every benchmark program, only to see it run to its end: its entry
// sets ORVEX_BENCH_BRIEF, and a benchmark whose inputs are many or large makes a few small ones
// instead, so that the run costs little time and temporary disk. Its figures mean nothing.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace bench_support {

inline bool brief_run() {
  static const bool brief = std::getenv("ORVEX_BENCH_BRIEF") != nullptr;
  return brief;
}

// The measuring run's amount, or the brief run's.
template <typename T>
T full_or_brief(T full, T brief) {
  return brief_run() ? brief : full;
}

// A benchmark's fixed count of iterations, one in the brief run.
inline benchmark::IterationCount iterations(benchmark::IterationCount full) {
  return full_or_brief<benchmark::IterationCount>(full, 1);
}

}  // namespace bench_support
