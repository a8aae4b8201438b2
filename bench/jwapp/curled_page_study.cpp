// Hand-held photos of curled single pages drawn at random (curl on one or both sides, camera
// tilted from any side and slightly rolled, sides out of the frame or touching it, every bed,
// fingers or not): how many of them the single-page unfold and cut miss a goal with. Each case
// is read by tesseract after each operation and as the raw crop; a case misses when an
// operation refuses the page, returns a piece of it or a stretched one, or reads above 6 % or
// worse than the raw crop. Every missing case is printed with its style and seed, then a table
// per class; the counters are the cases, those missing, and mean and worst errors in percent.
// Run with OMP_THREAD_LIMIT=1: the pages are read side by side.
#include "curled_reading.h"
#include "one_reading_thread.h"

#include <bench_support/brief_run.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace jwapp_test;

namespace {

const char* const kClasses[] = {"dark bed", "light bed", "textured bed", "hand"};

const char* bed_name(Bed bed) {
  static const char* const names[] = {"dark", "gray", "wood", "checker", "green", "light"};
  return names[int(bed)];
}

// A class first, so that each gets about a quarter of the draws, then a bed of that class.
CurledCase drawn_case(unsigned seed) {
  std::seed_seq sequence{seed, 0xC0A1u};
  std::mt19937 random(sequence);
  auto uniform = [&](double from, double to) { return std::uniform_real_distribution<double>(from, to)(random); };
  auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
  CurledCase one;
  one.seed = seed;
  const int page_class = pick(4);
  one.page_class = kClasses[page_class];
  CurledPageStyle& style = one.style;
  static constexpr Bed kDark[] = {Bed::dark, Bed::gray, Bed::green}, kTextured[] = {Bed::wood, Bed::checker};
  style.bed = page_class == 0   ? kDark[pick(3)]
              : page_class == 1 ? Bed::light
              : page_class == 2 ? kTextured[pick(2)]
                                : Bed(pick(6));
  style.hand = page_class == 3;
  style.curl_mm = uniform(10, 40);
  style.curl_both_sides = chance(0.4);
  style.tilt_degrees = uniform(15, 35);
  style.tilt_azimuth = uniform(-180, 180);
  style.roll_degrees = uniform(-4, 4);
  style.page_fill = uniform(0.7, 0.85);
  // Two sides out are a corner's: the camera cannot push opposite sides out at once.
  const int out = pick(3);
  if (out == 1) style.sides_out = {pick(4)};
  if (out == 2) style.sides_out = {2 * pick(2), 2 * pick(2) + 1};
  style.out_share = chance(0.25) ? 0 : uniform(0.005, 0.05);
  return one;
}

// Reading worse than the raw crop counts above the overall goal of 2 % only: below it tesseract's
// own slips decide which of two good pages reads better.
bool misses(const OperationReading& operation, double raw) {
  return operation.code != 0 || operation.piece || operation.stretched || operation.error > 0.06 ||
         operation.error > std::max(raw, 0.02);
}

std::string described(const OperationReading& operation) {
  char text[96];
  if (operation.code != 0) {
    std::snprintf(text, sizeof text, "REFUSED (%d)", operation.code);
  } else {
    std::snprintf(text, sizeof text, "%5.2f %% (%dx%d)%s%s", 100 * operation.error, operation.size.width,
                  operation.size.height, operation.piece ? " PIECE" : "", operation.stretched ? " STRETCHED" : "");
  }
  return text;
}

void print_miss(const CurledCase& one, const CurledReading& reading) {
  const CurledPageStyle& s = one.style;
  std::string sides;
  for (int side : s.sides_out) sides += "ltrb"[side];
  std::printf(
      "seed %u, %s, %s bed: curl %.0f mm%s, tilt %.0f from %.0f, roll %.1f, fill %.2f, out %s by %.3f: raw "
      "%5.2f %%, unfold %s, cut %s\n",
      one.seed, one.page_class.c_str(), bed_name(s.bed), s.curl_mm, s.curl_both_sides ? " both sides" : "",
      s.tilt_degrees, s.tilt_azimuth, s.roll_degrees, s.page_fill, sides.empty() ? "none" : sides.c_str(), s.out_share,
      100 * reading.raw, described(reading.unfolded).c_str(), described(reading.cut).c_str());
}

struct Summary {
  double total = 0, worst = 0;
  int refused = 0, pieces = 0, stretched = 0, above = 0;  // above: over 6 %

  void add(const OperationReading& operation) {
    total += operation.error;
    worst = std::max(worst, operation.error);
    refused += operation.code != 0;
    pieces += operation.piece;
    stretched += operation.stretched;
    above += operation.error > 0.06;
  }
};

struct ClassSummary {
  int cases = 0, missing = 0;
  double raw_total = 0, raw_worst = 0;
  Summary unfolded, cut;
};

void print_table(const std::array<ClassSummary, 5>& classes) {
  std::printf("\n%-13s %5s %5s | %-13s | %-13s %4s %4s %4s %4s | %-13s %4s %4s %4s %4s\n", "class", "cases", "miss",
              "raw mean/max", "unfold", "ref", "frag", "over", ">6%", "cut", "ref", "frag", "over", ">6%");
  for (std::size_t k = 0; k < classes.size(); ++k) {
    const ClassSummary& c = classes[k];
    if (c.cases == 0) continue;
    auto row = [&](const Summary& s) {
      std::printf(" | %5.2f / %5.1f %4d %4d %4d %4d", 100 * s.total / c.cases, 100 * s.worst, s.refused, s.pieces,
                  s.stretched, s.above);
    };
    std::printf("%-13s %5d %5d | %5.2f / %5.1f", k < 4 ? kClasses[k] : "all", c.cases, c.missing,
                100 * c.raw_total / c.cases, 100 * c.raw_worst);
    row(c.unfolded);
    row(c.cut);
    std::printf("\n");
  }
}

void CurledPages(benchmark::State& state, unsigned first_seed, int all_pages) {
  const int count = bench_support::full_or_brief(all_pages, 3);
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("jwapp_curled_study_" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  std::vector<CurledCase> cases;
  for (int i = 0; i < count; ++i) cases.push_back(drawn_case(first_seed + unsigned(i)));
  std::vector<CurledReading> readings;
  for (auto _ : state) readings = read_curled_cases(cases, scratch.string(), 8);
  std::array<ClassSummary, 5> classes{};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const CurledReading& reading = readings[i];
    const bool missing = misses(reading.unfolded, reading.raw) || misses(reading.cut, reading.raw);
    if (missing) print_miss(cases[i], reading);
    const std::size_t k =
        std::size_t(std::find(std::begin(kClasses), std::end(kClasses), cases[i].page_class) - std::begin(kClasses));
    for (ClassSummary* c : {&classes[k], &classes[4]}) {
      ++c->cases;
      c->missing += missing;
      c->raw_total += reading.raw;
      c->raw_worst = std::max(c->raw_worst, reading.raw);
      c->unfolded.add(reading.unfolded);
      c->cut.add(reading.cut);
    }
  }
  print_table(classes);
  const ClassSummary& all = classes[4];
  state.counters["cases"] = all.cases;
  state.counters["failing"] = all.missing;
  state.counters["raw"] = 100 * all.raw_total / all.cases;
  state.counters["unfold"] = 100 * all.unfolded.total / all.cases;
  state.counters["unfold_worst"] = 100 * all.unfolded.worst;
  state.counters["cut"] = 100 * all.cut.total / all.cases;
  state.counters["cut_worst"] = 100 * all.cut.worst;
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

}  // namespace

BENCHMARK_CAPTURE(CurledPages, hundred_drawn_pages, 3000u, 100)->Iterations(1)->Unit(benchmark::kSecond);
