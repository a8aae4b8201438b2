// How well tesseract reads hand-held photos of curled single pages after the single-page
// unfold and cut, against the raw photo turned upright and cropped, per class of picture.
// Counters are mean character errors in percent; "worst" is the worst page of the class and
// "failed" the pages an operation returned no page for (counted as unread).
#include "curled_reading.h"
#include "one_reading_thread.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>

using namespace jwapp_test;

namespace {

void read_class(benchmark::State& state, const std::string& page_class) {
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("jwapp_curled_" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  for (auto _ : state) {
    double raw = 0, unfolded = 0, cut = 0, worst_unfolded = 0, worst_cut = 0;
    int pages = 0, unfold_failed = 0, cut_failed = 0;
    for (const CurledCase& one : curled_cases()) {
      if (one.page_class != page_class) continue;
      const CurledReading reading = read_curled_case(one, scratch.string());
      raw += reading.raw;
      unfolded += reading.unfolded.error;
      cut += reading.cut.error;
      worst_unfolded = std::max(worst_unfolded, reading.unfolded.error);
      worst_cut = std::max(worst_cut, reading.cut.error);
      unfold_failed += reading.unfolded.code != 0;
      cut_failed += reading.cut.code != 0;
      ++pages;
    }
    state.counters["raw"] = 100 * raw / pages;
    state.counters["unfold"] = 100 * unfolded / pages;
    state.counters["unfold_worst"] = 100 * worst_unfolded;
    state.counters["unfold_failed"] = unfold_failed;
    state.counters["cut"] = 100 * cut / pages;
    state.counters["cut_worst"] = 100 * worst_cut;
    state.counters["cut_failed"] = cut_failed;
  }
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

const bool registered = [] {
  std::map<std::string, bool> seen;
  for (const CurledCase& one : curled_cases())
    if (!seen[one.page_class]) {
      seen[one.page_class] = true;
      benchmark::RegisterBenchmark(("CurledPageReading/" + one.page_class).c_str(), read_class, one.page_class)
          ->Iterations(1)
          ->Unit(benchmark::kSecond);
    }
  return true;
}();

}  // namespace
