// Book spreads cut off by the frame, drawn at random (lean, turn, curl, cut at the top or the
// bottom, bed, hands, light): how many of them miss a goal of the split's geometry. Each case
// is one generated spread split by the library; its counters are the number of cases
// ("cases"), those missing a goal ("failing"), and the worst of each measure in percent.
// Every failing case is printed with its style and seed.
#include <jwapp/jwapp.h>

#include "fixtures.h"
#include "spread_geometry.h"
#include "test_support.h"

#include <bench_support/brief_run.h>
#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cstdio>
#include <mutex>

using namespace jwapp_test;

namespace {

// Every measure is a share, so 0.005 stands for half a percent. A spread that was not split keeps
// zeros throughout, which look like perfect scores: split has to be read before any of the others.
struct Measures {
  bool split = false;
  double gutter = 0, seen = 0, extrapolated = 0, fold_end = 0, tilt = 0, height = 0, aspect = 0;  // shares
};

// Splits one rendered spread and compares the edges and the two page pictures that come back with
// the geometry it was drawn from. A refused split or an empty page ends the measuring early,
// before the divisions by the pages' rows below.
Measures measure(const Spread& spread) {
  TempFolder folder;
  const SplitSpread result = split_spread(spread.picture, folder);
  Measures measures;
  measures.split = result.code == JW_OK && !result.left.empty() && !result.right.empty();
  if (!measures.split) return measures;
  measures.gutter = split_error(result.edges, spread);
  const CornerErrors corners = corner_errors(result.edges, spread);
  measures.seen = corners.seen;
  measures.extrapolated = corners.extrapolated;
  measures.fold_end = fold_end_error(result.edges, spread);
  measures.tilt = std::max(worst_rule_tilt(result.left), worst_rule_tilt(result.right));
  measures.height = std::abs(result.left.rows - spread.page_height) / spread.page_height;
  // The two pages are held against each other, relative to the left one: a left page of 1000 x
  // 1400 (0.714) beside a right one of 1030 x 1400 (0.736) gives 0.03, within the goal of 0.04.
  const double left_aspect = double(result.left.cols) / result.left.rows;
  measures.aspect = std::abs(left_aspect - double(result.right.cols) / result.right.rows) / left_aspect;
  return measures;
}

bool meets_goals(const Measures& m) {
  // The limits are inclusive, and one measure beyond its limit fails the case. Testing split first
  // keeps the zeros of an unsplit spread from passing.
  return m.split && m.gutter <= 0.005 && m.seen <= 0.005 && m.extrapolated <= 0.02 && m.fold_end <= 0.04 &&
         m.tilt <= 0.015 && m.height <= 0.05 && m.aspect <= 0.04;
}

const char* bed_name(Bed bed) {
  // Indexed by the enum's value, so the names must stay in the order of Bed.
  static const char* const names[] = {"dark", "gray", "wood", "checker", "green", "light"};
  return names[int(bed)];
}

void CutSpreads(benchmark::State& state, unsigned first_seed, int all_cases) {
  const int cases = bench_support::full_or_brief(all_cases, 3);
  std::vector<Measures> results(cases);
  // Guards the printing alone. The results need no lock: the vector has its full size beforehand
  // and each index is written by one loop pass.
  std::mutex print;
  for (auto _ : state) {
    cv::parallel_for_(cv::Range(0, cases), [&](const cv::Range& range) {
      for (int i = range.start; i < range.end; ++i) {
        const unsigned seed = first_seed + unsigned(i);
        // A generator per case, seeded by its index, makes a case the same whichever thread draws
        // it. The style is drawn first and the rendering goes on from the same generator, so
        // repeating a printed seed needs both steps in this order.
        std::mt19937 random(seed);
        const SpreadStyle style = drawn_cut_spread_style(random);
        results[i] = measure(render_spread(style, random));
        if (meets_goals(results[i])) continue;
        const Measures& m = results[i];
        const std::lock_guard lock(print);
        std::printf(
            "seed %u: lean %.1f, turn %.1f, cut %.3f/%.3f, curl %.2f, %s bed%s%s: %s split %.2f %%, corners %.2f %% "
            "seen, %.2f %% extrapolated, fold end %.1f %%, tilt %.2f %%, height %.1f %%, twins' aspects %.1f %% "
            "apart\n",
            seed, style.lean_degrees, style.turn_degrees, style.cut_top, style.cut_bottom, style.curl,
            bed_name(style.bed), style.hands ? ", hands" : "", style.uneven_light ? ", uneven light" : "",
            m.split ? "" : "NOT SPLIT,", 100 * m.gutter, 100 * m.seen, 100 * m.extrapolated, 100 * m.fold_end,
            100 * m.tilt, 100 * m.height, 100 * m.aspect);
      }
    });
  }
  // Unsplit cases add only zeros here, so they show in the failing count and not in the worst
  // values.
  Measures worst;
  int failing = 0;
  for (const Measures& m : results) {
    failing += meets_goals(m) ? 0 : 1;
    worst.gutter = std::max(worst.gutter, m.gutter);
    worst.seen = std::max(worst.seen, m.seen);
    worst.extrapolated = std::max(worst.extrapolated, m.extrapolated);
    worst.fold_end = std::max(worst.fold_end, m.fold_end);
    worst.tilt = std::max(worst.tilt, m.tilt);
    worst.height = std::max(worst.height, m.height);
    worst.aspect = std::max(worst.aspect, m.aspect);
  }
  state.counters["cases"] = cases;
  state.counters["failing"] = failing;
  state.counters["split_worst"] = 100 * worst.gutter;
  state.counters["seen_worst"] = 100 * worst.seen;
  state.counters["extrapolated_worst"] = 100 * worst.extrapolated;
  state.counters["fold_end_worst"] = 100 * worst.fold_end;
  state.counters["tilt_worst"] = 100 * worst.tilt;
  state.counters["height_worst"] = 100 * worst.height;
  state.counters["aspect_worst"] = 100 * worst.aspect;
}

}  // namespace

// Seeds 700 to 759, clear of the 800 to 999 of the next run. One iteration is enough, as another
// would draw the same spreads again.
BENCHMARK_CAPTURE(CutSpreads, sixty_drawn_spreads, 700u, 60)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(CutSpreads, two_hundred_more, 800u, 200)->Iterations(1)->Unit(benchmark::kSecond);
