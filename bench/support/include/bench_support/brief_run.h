// The brief run ctest makes of every benchmark program, only to see it run to its end: its entry
// sets ORVEX_BENCH_BRIEF, and a benchmark whose inputs are many or large makes a few small ones
// instead, so that the run costs little time and temporary disk. Its figures mean nothing.
#pragma once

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

}  // namespace bench_support
