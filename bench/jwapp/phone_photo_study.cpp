// Phone photos of single pages and book pages on a desk, drawn at random on seeds nothing was
// tuned to, kind by kind: a sheet whose table lies on its side, a sheet with a hand over an
// edge, a book page with a strip of the facing page, a curled page with a heading at its top,
// and a whole open book. Each photo goes through the calls the program makes on a capture: the
// single-page cut (every photo), the unfold of one page (sheets) and the split of a spread
// (books, the page the photo shows most). Every output is read by tesseract, turned as its text
// reads, against the lines the photo shows whole of that page, and so is the photo turned
// upright and cropped to the page. Printed per photo with its kind and seed: the photo's and
// each output's character error and size, and whether the output reads worse than the photo,
// lost a part of the page the photo shows (an edge line or a quarter of the lines missing
// from the read, or a cut enclosing less than four fifths of the paper the photo shows of the page),
// holds both halves of a spread (a cut enclosing three tenths of the paper the photo shows of
// each page, and of the lesser page a tenth as much paper as of the greater; a split page 1.4
// times as wide as the page's aspect) or was not found. The counters total these per call. A
// book's single-page cut of the other page, where that page shows at least four fifths as much
// paper, is read as that page (against the main page's photo).
// JWAPP_STUDY_SEED=<seed> draws that seed of each kind alone.
// Run with OMP_THREAD_LIMIT=1: the photos are drawn and read side by side. With JWAPP_STUDY_KEEP
// set, every photo and output stays in the temp folder.
#include <jwapp/jwapp.h>

#include "one_reading_thread.h"
#include "phone_photo.h"
#include "study_environment.h"
#include "test_support.h"

#include <bench_support/brief_run.h>
#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace jwapp_test;

namespace {

enum Call {
  cut,
  unfold,
  split,
  kCalls
};
const char* const kCallNames[kCalls] = {"cut", "unfold", "split"};
const char* const kKindNames[] = {"table", "hand", "strip", "heading", "book"};

struct CallReading {
  bool ran = false, found = false, worse = false, lost = false, both_halves = false;
  double error = 1;
  double covered = -1;  // a cut's share of the paper the photo shows of the page
  cv::Size size;
};

struct PhotoReading {
  PhotoKind kind{};
  unsigned seed = 0;
  PhonePhotoStyle style;
  double raw_error = 1;
  std::array<CallReading, kCalls> calls;
};

// The output read as the given page of the photo.
void judge(CallReading& call, const cv::Mat& output, const PhonePhoto& photo, std::size_t page, double raw_error,
           const std::string& scratch) {
  call.found = !output.empty();
  if (!call.found) return;
  call.size = output.size();
  const std::string& visible = photo.visible_text[page];
  const std::string read = ocr(text_upright(output, photo.text_turns), scratch);
  call.error = character_error_rate(visible, read);
  call.worse = call.error > raw_error;
  call.lost = read_lost_part(visible, read);
}

PhotoReading read_photo(PhotoKind kind, unsigned seed, const std::filesystem::path& scratch) {
  PhotoReading reading;
  reading.kind = kind;
  reading.seed = seed;
  reading.style = drawn_phone_photo(kind, seed, bench_support::full_or_brief(1.0, 0.5));
  std::mt19937 random(seed);
  const PhonePhoto photo = render_phone_photo(reading.style, random);
  const std::filesystem::path folder = scratch / (std::to_string(int(kind)) + "_" + std::to_string(seed));
  std::filesystem::create_directories(folder);
  const std::string where = folder.string();
  save(folder / "photo.jpg", photo.picture, 92);
  const auto source = wide(folder / "photo.jpg");
  auto path = [&](const char* name) { return wide(folder / name); };
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_COLOUR);
  const std::size_t main = std::size_t(photo.main_page);
  reading.raw_error = character_error_rate(photo.visible_text[main], ocr(photo.raw_upright, where));
  auto output = [&](int code, const char* name) {
    return code == JW_OK ? cv::imread((folder / name).string()) : cv::Mat();
  };

  CallReading& cut_call = reading.calls[cut];
  cut_call.ran = true;
  PageCorners corners{};
  const int cut_code =
      JW_CutSinglePageWithBase(source.c_str(), path("cut_base.png").c_str(), path("cut.jpg").c_str(), &param, &corners);
  // A book's pages may fill the picture about alike: a cut of the other one, when it shows at
  // least four fifths as much, is read as that page.
  const std::size_t other = 1 - main;
  std::array<double, 2> covered{};
  for (std::size_t page = 0; page < 2; ++page)
    if (cut_code == JW_OK && !photo.shown[page].empty())
      covered[page] = overlap_of(corner_points(corners), photo, int(page)).covered;
  const bool other_page = reading.style.open_book && covered[other] > covered[main] &&
                          photo.seen_area[other] >= 0.8 * photo.seen_area[main];
  judge(cut_call, output(cut_code, "cut.jpg"), photo, other_page ? other : main, reading.raw_error, where);
  if (cut_call.found) {
    cut_call.covered = covered[other_page ? other : main];
    cut_call.lost = cut_call.lost || cut_call.covered < 0.8;
    // A sliver of the other page along the cut's side is no half of a spread: both count only
    // where the lesser encloses a tenth as much paper as the greater.
    std::array<double, 2> enclosed{};
    for (std::size_t page = 0; page < 2; ++page)
      if (!photo.shown[page].empty()) enclosed[page] = covered[page] * cv::countNonZero(photo.shown[page]);
    cut_call.both_halves = reading.style.open_book && std::min(covered[0], covered[1]) > 0.3 &&
                           std::min(enclosed[0], enclosed[1]) >= 0.1 * std::max(enclosed[0], enclosed[1]);
  }

  if (!reading.style.open_book) {
    CallReading& unfold_call = reading.calls[unfold];
    unfold_call.ran = true;
    const int code =
        JW_UnfoldPageByEdge_W(source.c_str(), path("unfold_base.png").c_str(), path("unfold.jpg").c_str(), &param);
    judge(unfold_call, output(code, "unfold.jpg"), photo, main, reading.raw_error, where);
  } else {
    CallReading& split_call = reading.calls[split];
    split_call.ran = true;
    const int code = JW_UnfoldPage2HalfByEdge_W(source.c_str(), path("bl.png").c_str(), path("br.png").c_str(),
                                                path("l.jpg").c_str(), path("r.jpg").c_str(), &param);
    const cv::Mat page = output(code, main == 0 ? "l.jpg" : "r.jpg");
    judge(split_call, page, photo, main, reading.raw_error, where);
    const double aspect = reading.style.page_width_mm / reading.style.page_height_mm;
    split_call.both_halves = split_call.found && double(page.cols) / (page.rows * aspect) > 1.4;
  }
  if (jwapp_study::keeping()) {
    save(folder / "upright.jpg", photo.raw_upright, 92);
    std::ofstream(folder / "visible.txt") << photo.visible_text[main];
  }
  jwapp_study::remove_unless_kept(folder);
  return reading;
}

void print_photo(const PhotoReading& r) {
  const PhonePhotoStyle& s = r.style;
  std::printf(
      "%-7s seed %u: %dx%d, %s %.0fx%.0f mm, curl %.0f mm, tilt %.1f from %.0f, roll %.1f, turn %.1f, "
      "fill %.2f, aim %.2f, light %.2f%s%s; photo %.2f %%\n",
      kKindNames[int(r.kind)], r.seed, s.frame.width, s.frame.height, s.open_book ? "book" : "sheet", s.page_width_mm,
      s.page_height_mm, s.open_book ? s.gutter_curl_mm : s.sheet_curl_mm, s.tilt_degrees, s.tilt_azimuth,
      s.roll_degrees, s.book_turn_degrees, s.fill, s.aim.x, s.light, s.hand.side >= 0 ? ", hand" : "",
      s.shadow ? ", shadow" : "", 100 * r.raw_error);
  for (int c = 0; c < kCalls; ++c) {
    const CallReading& call = r.calls[std::size_t(c)];
    if (!call.ran) continue;
    if (!call.found) {
      std::printf("  %-6s NOT FOUND\n", kCallNames[c]);
      continue;
    }
    std::printf("  %-6s %6.2f %% (%dx%d)", kCallNames[c], 100 * call.error, call.size.width, call.size.height);
    if (call.covered >= 0) std::printf(" covers %.0f %%", 100 * call.covered);
    std::printf("%s%s%s\n", call.worse ? " WORSE" : "", call.lost ? " LOST PART" : "",
                call.both_halves ? " BOTH HALVES" : "");
  }
}

void PhonePhotos(benchmark::State& state, unsigned first_seed, int per_kind) {
  const std::optional<unsigned> only = jwapp_study::only_seed();
  const int count = only ? 1 : bench_support::full_or_brief(per_kind, 1);
  constexpr int kKinds = int(std::size(kKindNames));
  const int all = count * kKinds;
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("jwapp_phone_photos_" + std::to_string(getpid()));
  std::vector<PhotoReading> photos(static_cast<std::size_t>(all));
  for (auto _ : state) {
    std::atomic<int> next{0};
    std::vector<std::thread> readers;
    const int at_once = jwapp_study::readers_at_once(all);
    const unsigned from = only.value_or(first_seed);
    for (int k = 0; k < at_once; ++k)
      readers.emplace_back([&] {
        for (int i; (i = next++) < all;)
          photos[std::size_t(i)] = read_photo(PhotoKind(i / count), from + unsigned(i % count), scratch);
      });
    for (std::thread& reader : readers) reader.join();
  }
  struct Totals {
    int outputs = 0, not_found = 0, worse = 0, lost = 0, both = 0;
  };
  std::array<Totals, kCalls> totals{};
  for (const PhotoReading& photo : photos) {
    print_photo(photo);
    for (int c = 0; c < kCalls; ++c) {
      const CallReading& call = photo.calls[std::size_t(c)];
      if (!call.ran) continue;
      Totals& t = totals[std::size_t(c)];
      ++t.outputs;
      t.not_found += !call.found;
      t.worse += call.found && call.worse;
      t.lost += call.found && call.lost;
      t.both += call.both_halves;
    }
  }
  for (int c = 0; c < kCalls; ++c) {
    const Totals& t = totals[std::size_t(c)];
    std::printf("%-6s %d outputs: %d read worse than the photo, %d lost a part, %d hold both halves, %d not found\n",
                kCallNames[c], t.outputs, t.worse, t.lost, t.both, t.not_found);
    const std::string name = kCallNames[c];
    state.counters[name + "_worse"] = t.worse;
    state.counters[name + "_lost"] = t.lost;
    state.counters[name + "_both"] = t.both;
    state.counters[name + "_not_found"] = t.not_found;
  }
  jwapp_study::remove_unless_kept(scratch);
}

}  // namespace

// Seeds to find faults with and check mends on; the hold-out seeds only judge them at the end.
BENCHMARK_CAPTURE(PhonePhotos, eight_of_each_kind, 8000u, 8)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(PhonePhotos, hold_out, 9000u, 8)->Iterations(1)->Unit(benchmark::kSecond);
