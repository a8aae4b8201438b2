// Open books photographed from above, drawn at random on seeds nothing was tuned to (curl at the
// gutter up to 75 mm, the book turned up to 12 degrees, cut by the frame, fingers over a margin,
// dim light, shadows): the spread's edges found and the spread split into its two flattened
// pages in the scan window's colour mode as the page-edit view asks for them, each finished
// page read by tesseract against the lines the photo shows of it. Every page is printed with
// its book's style and seed: its character error, its size, how far its width strays from the
// page's own aspect, and how evenly sized its print is across the page (x-height and stroke
// spacing, band by band from one side of the print to the other). The counters are the pages,
// the character error of all pages together and of the worst, pages lost (no split), pages
// holding both halves of the spread, and the worst width, x-height and spacing spreads in
// percent.
// Run with OMP_THREAD_LIMIT=1: the books are drawn and read side by side. With JWAPP_STUDY_KEEP
// set, every photo, output, read and the text each page shows stay in the temp folder.
// JWAPP_STUDY_SEED=<seed> draws that seed alone.
#include <jwapp/jwapp.h>

#include "one_reading_thread.h"
#include "phone_photo.h"
#include "study_environment.h"
#include "test_support.h"

#include <bench_support/brief_run.h>
#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace jwapp_test;

namespace {

// How evenly sized the print is across the page, in five bands from one side of the print to
// the other: in each band the median over its lines of their x-height (the rows where a line's
// ink is at least half its densest row) and of their stroke spacing (the band's width over the
// strokes crossed along the middle of that core), each as the largest band's over the smallest
// less one; zero when a band holds too few lines to tell.
struct LetterSpread {
  double height = 0, width = 0;
};

LetterSpread letter_spread(const cv::Mat& page) {
  cv::Mat grey, ink;
  cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
  cv::threshold(grey, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
  cv::Mat columns;
  cv::reduce(ink / 255, columns, 0, cv::REDUCE_SUM, CV_32S);
  int from = 0, to = page.cols - 1;
  while (from < to && columns.at<int>(from) < page.rows / 200) ++from;
  while (to > from && columns.at<int>(to) < page.rows / 200) --to;
  constexpr int kBands = 5;
  const int band_width = (to - from + 1) / kBands;
  if (band_width < 16) return {};
  double low_height = 1e9, high_height = 0, low_spacing = 1e9, high_spacing = 0;
  for (int band = 0; band < kBands; ++band) {
    const cv::Mat strip = ink(cv::Rect(from + band * band_width, 0, band_width, page.rows));
    cv::Mat profile;
    cv::reduce(strip / 255, profile, 1, cv::REDUCE_SUM, CV_32S);
    double most = 0;
    cv::minMaxLoc(profile, nullptr, &most);
    std::vector<double> heights, spacings;
    for (int y = 0; y < page.rows;) {
      if (profile.at<int>(y) <= 0.1 * most) {
        ++y;
        continue;
      }
      int end = y, peak = 0;
      while (end < page.rows && profile.at<int>(end) > 0.1 * most) peak = std::max(peak, profile.at<int>(end++));
      int core = 0, core_sum = 0;
      for (int r = y; r < end; ++r)
        if (2 * profile.at<int>(r) >= peak) ++core, core_sum += r;
      // Only lines that run across most of the band: a line's end, or a heading's few letters,
      // tell little.
      cv::Mat across;
      cv::reduce(strip.rowRange(y, end), across, 0, cv::REDUCE_MAX);
      int first = 0, last = band_width - 1;
      while (first < last && !across.at<uchar>(first)) ++first;
      while (last > first && !across.at<uchar>(last)) --last;
      if (end - y >= 3 && core >= 2 && last - first >= 0.6 * band_width) {
        heights.push_back(core);
        const uchar* row = strip.ptr<uchar>(core_sum / core);
        int strokes = 0;
        for (int x = first + 1; x <= last; ++x) strokes += row[x] && !row[x - 1];
        if (strokes >= 3) spacings.push_back(double(last - first) / strokes);
      }
      y = end;
    }
    if (heights.size() < 5 || spacings.size() < 5) return {};
    auto median = [](std::vector<double>& values) {
      std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
      return values[values.size() / 2];
    };
    const double height = median(heights), spacing = median(spacings);
    low_height = std::min(low_height, height), high_height = std::max(high_height, height);
    low_spacing = std::min(low_spacing, spacing), high_spacing = std::max(high_spacing, spacing);
  }
  return {high_height / low_height - 1, high_spacing / low_spacing - 1};
}

struct PageReading {
  std::size_t truth = 0;  // characters the photo shows whole
  bool lost = true, both_halves = false;
  double error = 1, width_error = 0;
  cv::Size size;
  LetterSpread letters;
};

struct BookReading {
  PhonePhotoStyle style;
  std::array<PageReading, 2> pages;
};

BookReading read_book(unsigned seed, double least_curl_mm, const std::filesystem::path& scratch) {
  BookReading book;
  book.style =
      drawn_open_book(seed, least_curl_mm, bench_support::full_or_brief(cv::Size(3264, 2448), cv::Size(1632, 1224)));
  std::mt19937 random(seed);
  const PhonePhoto photo = render_phone_photo(book.style, random);
  const std::filesystem::path folder = scratch / std::to_string(seed);
  std::filesystem::create_directories(folder);
  save(folder / "spread.jpg", photo.picture, 92);
  const auto source = wide(folder / "spread.jpg");
  const auto base_left = wide(folder / "bl.png"), base_right = wide(folder / "br.png");
  const auto left = wide(folder / "l.jpg"), right = wide(folder / "r.jpg");
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_COLOUR);
  PageEdgeSet edges{};
  JW_DetectEdge4UnfoldPage_W(source.c_str(), &edges);
  const bool split = JW_UnfoldPage2HalfByEdgeOnManual_W(source.c_str(), base_left.c_str(), base_right.c_str(),
                                                        left.c_str(), right.c_str(), &param, &edges) == JW_OK;
  const double aspect = book.style.page_width_mm / book.style.page_height_mm;
  for (std::size_t side = 0; side < 2; ++side) {
    PageReading& page = book.pages[side];
    page.truth = photo.visible_text[side].size();
    if (!split) continue;
    const cv::Mat flat = cv::imread((folder / (side == 0 ? "l.jpg" : "r.jpg")).string());
    if (flat.empty()) continue;
    page.lost = false;
    page.size = flat.size();
    page.width_error = double(flat.cols) / (flat.rows * aspect) - 1;
    page.both_halves = page.width_error > 0.4;
    page.error = character_error_rate(photo.visible_text[side], ocr(flat, folder.string()));
    page.letters = letter_spread(flat);
  }
  if (jwapp_study::keeping()) {
    std::ofstream(folder / "visible_l.txt") << photo.visible_text[0];
    std::ofstream(folder / "visible_r.txt") << photo.visible_text[1];
  }
  jwapp_study::remove_unless_kept(folder);
  return book;
}

void print_book(unsigned seed, const BookReading& book) {
  const PhonePhotoStyle& s = book.style;
  static const char* const desks[] = {"wood", "laminate", "cloth"};
  std::printf(
      "seed %u: curl %.0f mm over %.2f, block %.0f mm, turn %.1f, tilt %.1f from %.0f, roll %.1f, fill %.2f, "
      "%s desk%s%s, light %.2f%s\n",
      seed, s.gutter_curl_mm, s.curl_reach, s.block_mm, s.book_turn_degrees, s.tilt_degrees, s.tilt_azimuth,
      s.roll_degrees, s.fill, desks[int(s.desk)], s.hand.side >= 0 ? ", fingers" : "",
      s.content[0] == Content::heading || s.content[1] == Content::heading ? ", heading" : "", s.light,
      s.shadow ? ", shadow" : "");
  for (std::size_t side = 0; side < 2; ++side) {
    const PageReading& page = book.pages[side];
    if (page.lost) {
      std::printf("  %-5s LOST\n", side == 0 ? "left" : "right");
      continue;
    }
    std::printf("  %-5s %6.2f %% (%dx%d) width %+5.1f %%, x-height %4.1f %% strokes %4.1f %%%s\n",
                side == 0 ? "left" : "right", 100 * page.error, page.size.width, page.size.height,
                100 * page.width_error, 100 * page.letters.height, 100 * page.letters.width,
                page.both_halves ? " BOTH HALVES" : "");
  }
}

void CurledBooks(benchmark::State& state, unsigned first_seed, int all_books, double least_curl_mm) {
  const std::optional<unsigned> only = jwapp_study::only_seed();
  first_seed = only.value_or(first_seed);
  const int count = only ? 1 : bench_support::full_or_brief(all_books, 1);
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("jwapp_curled_books_" + std::to_string(getpid()));
  std::vector<BookReading> books(static_cast<std::size_t>(count));
  for (auto _ : state) {
    std::atomic<int> next{0};
    std::vector<std::thread> readers;
    const int at_once = jwapp_study::readers_at_once(count);
    for (int k = 0; k < at_once; ++k)
      readers.emplace_back([&] {
        for (int i; (i = next++) < count;)
          books[std::size_t(i)] = read_book(first_seed + unsigned(i), least_curl_mm, scratch);
      });
    for (std::thread& reader : readers) reader.join();
  }
  double errors = 0, characters = 0, worst = 0, width = 0, heights = 0, widths = 0;
  int pages = 0, lost = 0, both = 0;
  for (int i = 0; i < count; ++i) {
    print_book(first_seed + unsigned(i), books[std::size_t(i)]);
    for (const PageReading& page : books[std::size_t(i)].pages) {
      ++pages;
      errors += page.error * double(page.truth);
      characters += double(page.truth);
      worst = std::max(worst, page.error);
      lost += page.lost;
      both += page.both_halves;
      width = std::max(width, std::abs(page.width_error));
      heights = std::max(heights, page.letters.height);
      widths = std::max(widths, page.letters.width);
    }
  }
  std::printf(
      "%d pages: %.2f %% overall, worst page %.2f %%, %d lost, %d with both halves; worst width %.1f %%, "
      "x-height spread %.1f %%, stroke spacing spread %.1f %%\n",
      pages, 100 * errors / std::max(1.0, characters), 100 * worst, lost, both, 100 * width, 100 * heights,
      100 * widths);
  state.counters["pages"] = pages;
  state.counters["cer"] = 100 * errors / std::max(1.0, characters);
  state.counters["cer_worst"] = 100 * worst;
  state.counters["lost"] = lost;
  state.counters["both_halves"] = both;
  state.counters["width_worst"] = 100 * width;
  state.counters["x_height_spread"] = 100 * heights;
  state.counters["stroke_spacing_spread"] = 100 * widths;
  if (jwapp_study::keeping()) std::printf("kept in %s\n", scratch.c_str());
  jwapp_study::remove_unless_kept(scratch);
}

}  // namespace

BENCHMARK_CAPTURE(CurledBooks, twenty_drawn_books, 6000u, 20, 10.0)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(CurledBooks, twelve_strongly_curled, 7000u, 12, 40.0)->Iterations(1)->Unit(benchmark::kSecond);
