// Merging 500 captured pages into a list of 2,000 against moving the records into a plain vector.
#include <bench_support/brief_run.h>
#include <benchmark/benchmark.h>

#include "support/bench_timing.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "page_list.h"
#include "scan_merge.h"

namespace {

using bench_timing::median;

constexpr int kListed = 2000;
constexpr int kCaptured = 500;

// Numbers run from first to first + count - 1. The listed pages end at IMG_1999 and the captured
// ones run from IMG_2000 to IMG_2499, so no path occurs twice.
std::vector<ImageUnitCells> pages(int first, int count) {
  std::vector<ImageUnitCells> records(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    auto& page = records[static_cast<std::size_t>(i)];
    const std::string number = std::to_string(first + i);
    page.filePath = u"/storage/IMG_" + std::u16string(number.begin(), number.end()) + u".jpg";
    page.sourcePath = page.filePath + u".src";
    page.basePath = page.filePath + u".base";
    page.edges.RT.CurveCnt = i;
  }
  return records;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_MergeIntoLongList(benchmark::State& state) {
  // The final count of 2,500 depends on this mode: the merge has to add to the listed pages, not
  // replace them.
  g_nScanMode = kScanAppend;
  std::vector<double> merge_times, vector_times;
  for (auto _ : state) {
    state.PauseTiming();
    g_vecImageUnits.clear();
    g_vecImageUnits.append(pages(0, kListed));
    auto job = std::make_unique<SCAN_IMPORT_JOB>();
    job->pages = pages(kListed, kCaptured);
    std::vector<ImageUnitCells> plain = pages(0, kListed);
    // Room for all 2,500 records up front means push_back never reallocates, so the floor is 500
    // moves and nothing else.
    plain.reserve(kListed + kCaptured);
    std::vector<ImageUnitCells> captured = pages(kListed, kCaptured);
    state.ResumeTiming();

    auto start = std::chrono::steady_clock::now();
    MergeScannedPages(std::move(job));
    merge_times.push_back(seconds_since(start));

    // The vector side is timed by hand while the benchmark's clock is paused, so the reported time
    // belongs to the merge.
    state.PauseTiming();
    start = std::chrono::steady_clock::now();
    for (auto& page : captured) plain.push_back(std::move(page));
    vector_times.push_back(seconds_since(start));
    benchmark::DoNotOptimize(plain.data());
    state.ResumeTiming();
  }
  // Each round clears the list first, so this checks the last round's result. Clearing afterwards
  // leaves the global list empty for whatever runs next.
  if (g_vecImageUnits.size() != kListed + kCaptured) state.SkipWithError("pages were lost");
  g_vecImageUnits.clear();
  state.counters["vector_ms"] = median(vector_times) * 1000;
  // Medians keep one slow round from deciding the ratio: 0.3 ms against 0.1 ms gives 3.
  state.counters["x_vector"] = median(merge_times) / median(vector_times);
}
BENCHMARK(BM_MergeIntoLongList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_support::iterations(9));

}  // namespace
