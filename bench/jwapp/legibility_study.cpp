// How well the tesseract command reads the split and flattened pages of generated spreads,
// class by class, against the raw crop of the same page from the photo. Each class runs
// once; its counters are character error rates in percent: "flat" (all pages together),
// "flat_worst" (the worst page) and "raw" (the raw crops together).
// Run with OMP_THREAD_LIMIT=1: the pages are read side by side.
#include <jwapp/jwapp.h>

#include "fixtures.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <unistd.h>

using namespace jwapp_test;

namespace {

// One class of spreads. Left untouched, the fields describe the level spread on the dark bed that
// the first benchmark measures; the helpers further down change only the fields their class is
// about, so a new default here shifts the other classes too.
struct StudyCase {
  double lean = 0, turn = 0, cut_top = 0, cut_bottom = 0, curl = 0.10;
  Bed bed = Bed::dark;
  bool hands = false, uneven_light = false;
};

struct PageReading {
  std::size_t truth = 0;     // characters of the page's text
  // Both rates are fractions and start at 1, a page wholly misread. A page whose spread was not
  // split keeps flat at 1, so a refusal counts against the library instead of dropping out of the
  // average.
  double flat = 1, raw = 1;  // error rates
  bool split = false;        // the library found and split the spread
};

std::u16string wide(const std::filesystem::path& path) {
  std::u16string out;
  for (char8_t c : path.u8string()) out += char16_t(c);
  return out;
}

// The page's region of the photo as it stands: the box around its outer edge and the
// gutter, inside the frame.
cv::Mat raw_crop(const Spread& spread, bool left) {
  std::vector<cv::Point2f> outline = {spread.gutter[0], spread.gutter[1]};
  outline.push_back(spread.corners[left ? 0 : 1]);
  outline.push_back(spread.corners[left ? 3 : 2]);
  // A cut or turned page can have corners outside the picture; without the intersection, taking
  // the region would throw.
  cv::Rect box = cv::boundingRect(outline) & cv::Rect(0, 0, spread.picture.cols, spread.picture.rows);
  return spread.picture(box).clone();
}

std::array<PageReading, 2> read_spread(const StudyCase& study, unsigned seed) {
  // Spreads are read in parallel within one process, so the seed in the name keeps their files
  // apart, and the process id does so for runs going on at once.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("jwapp_legibility_" + std::to_string(getpid()) + "_" + std::to_string(seed));
  std::filesystem::create_directories(folder);
  SpreadStyle style;
  style.lean_degrees = study.lean;
  style.turn_degrees = study.turn;
  style.cut_top = study.cut_top;
  style.cut_bottom = study.cut_bottom;
  style.curl = study.curl;
  style.bed = study.bed;
  style.hands = study.hands;
  style.uneven_light = study.uneven_light;
  // The generator is seeded afresh for each spread, so its picture depends on the style and seed
  // alone, not on which thread draws it first.
  std::mt19937 random(seed);
  const Spread spread = render_spread(style, random);
  cv::imwrite((folder / "spread.jpg").string(), spread.picture, {cv::IMWRITE_JPEG_QUALITY, 92});
  IMG_PROCESS_PARAM param{};
  param.ColorMode = JW_COLOR_UNCHANGED;
  param.quality = 90;
  param.mode = 2;
  const auto source = wide(folder / "spread.jpg"), bl = wide(folder / "bl.png"), br = wide(folder / "br.png"),
             tl = wide(folder / "tl.jpg"), tr = wide(folder / "tr.jpg");
  // Any code other than JW_OK counts as a refusal of both pages. Of the four outputs only the two
  // PNGs are read back below.
  const bool split =
      JW_UnfoldPage2HalfByEdge_W(source.c_str(), bl.c_str(), br.c_str(), tl.c_str(), tr.c_str(), &param) == JW_OK;
  std::array<PageReading, 2> readings;
  for (int side = 0; side < 2; ++side) {
    const Page& page = side == 0 ? spread.left : spread.right;
    PageReading& reading = readings[side];
    reading.truth = page.text.size();
    reading.split = split;
    // The raw crop comes from the picture in memory, not from the JPEG the library was given, and
    // is read even when the split failed.
    reading.raw = character_error_rate(page.text, ocr(raw_crop(spread, side == 0), folder.string()));
    if (split) {
      const cv::Mat flat = cv::imread((folder / (side == 0 ? "bl.png" : "br.png")).string());
      reading.flat = character_error_rate(page.text, ocr(flat, folder.string()));
    }
  }
  // With an error code the removal does not throw, so a failed cleanup cannot end the study.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return readings;
}

void Legibility(benchmark::State& state, StudyCase study, unsigned first_seed) {
  constexpr int kSpreads = 6;
  std::vector<PageReading> pages(2 * kSpreads);
  for (auto _ : state) {
    // Each spread writes only its own two slots, so no lock is needed: spread 3 draws first_seed +
    // 3 and fills slots 6 and 7.
    cv::parallel_for_(cv::Range(0, kSpreads), [&](const cv::Range& range) {
      for (int i = range.start; i < range.end; ++i) {
        const auto both = read_spread(study, first_seed + unsigned(i));
        pages[2 * i] = both[0];
        pages[2 * i + 1] = both[1];
      }
    });
  }
  double flat_errors = 0, raw_errors = 0, characters = 0, worst = 0, refused = 0;
  for (const PageReading& page : pages) {
    // Rates are weighted by text length, so long pages count for more: 1000 characters at 0.02 and
    // 500 at 0.08 give 60 / 1500, or 4 percent, not the plain mean of 5.
    flat_errors += page.flat * page.truth;
    raw_errors += page.raw * page.truth;
    characters += page.truth;
    // Not weighted: a single refused page lifts flat_worst to at least 100, however short its
    // text.
    worst = std::max(worst, page.flat);
    // Counts pages, so one refused spread adds two and the most is twelve.
    refused += page.split ? 0 : 1;
  }
  state.counters["flat"] = 100 * flat_errors / characters;
  state.counters["flat_worst"] = 100 * worst;
  state.counters["raw"] = 100 * raw_errors / characters;
  state.counters["refused_pages"] = refused;
}

StudyCase leaning(double lean, Bed bed) {
  StudyCase study;
  study.lean = lean;
  study.bed = bed;
  return study;
}

// Top and bottom are fractions, not percent: 0.05 is the 5 percent class.
StudyCase cut(double top, double bottom, double lean) {
  StudyCase study;
  study.cut_top = top;
  study.cut_bottom = bottom;
  study.lean = lean;
  return study;
}

StudyCase turned(double turn) {
  StudyCase study;
  study.turn = turn;
  return study;
}

// Hands and uneven light come with the curl, so this class measures the three together.
StudyCase curled(double curl, Bed bed) {
  StudyCase study;
  study.curl = curl;
  study.bed = bed;
  study.hands = true;
  study.uneven_light = true;
  return study;
}

}  // namespace

// The last argument is the first of six consecutive seeds. Classes start ten apart, here 100 to
// 105 and next 110 to 115, so no two share a seed; raising kSpreads above ten would make them
// overlap.
BENCHMARK_CAPTURE(Legibility, level_dark_bed, StudyCase{}, 100)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Legibility, leaning_3deg_wood, leaning(3, Bed::wood), 110)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Legibility, leaning_minus5deg_checker, leaning(-5, Bed::checker), 120)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Legibility, cut_top_5pc, cut(0.05, 0, 0), 130)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Legibility, cut_bottom_4pc_leaning_2deg, cut(0, 0.04, 2), 140)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Legibility, turned_12deg, turned(12), 150)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Legibility, curled_hands_light_bed, curled(0.16, Bed::light), 160)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
