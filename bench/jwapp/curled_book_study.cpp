// Open books photographed from above, drawn at random on seeds nothing was tuned to (curl at the
// gutter up to 75 mm, the book turned up to 12 degrees, cut by the frame, fingers over a margin,
// dim light, shadows): the spread's edges found and the spread split into its two flattened
// pages in the scan window's colour mode as the page-edit view asks for them, each finished
// page read by tesseract against the lines the photo shows of it. Every page is printed with
// its book's style and seed: its character error, its size, how far its width strays from the
// page's own aspect, and how evenly sized its letters are across the page (median letter
// height and width in five bands from one side of the print to the other: the largest band
// over the smallest). The counters are the pages, the character error of all pages together
// and of the worst, pages lost (no split), pages holding both halves of the spread, and the
// worst width and letter-size spreads in percent.
// Run with OMP_THREAD_LIMIT=1: the books are drawn and read side by side.
#include <jwapp/jwapp.h>

#include "phone_photo.h"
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
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace jwapp_test;

namespace {

PhonePhotoStyle drawn_book(unsigned seed, double least_curl_mm) {
  std::seed_seq sequence{seed, 0xB00Cu};
  std::mt19937 random(sequence);
  auto uniform = [&](double from, double to) { return std::uniform_real_distribution<double>(from, to)(random); };
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
  PhonePhotoStyle style;
  style.frame = bench_support::full_or_brief(cv::Size(3264, 2448), cv::Size(1632, 1224));
  style.gutter_curl_mm = uniform(least_curl_mm, 75);
  style.curl_reach = uniform(0.2, 0.45);
  style.block_mm = uniform(8, 30);
  style.book_turn_degrees = uniform(-12, 12);
  style.tilt_degrees = uniform(0, 10);
  style.tilt_azimuth = uniform(-180, 180);
  style.roll_degrees = uniform(-3, 3);
  style.aim = {uniform(0.47, 0.53), uniform(0.44, 0.56)};
  // Now and then the frame cuts the book at its top or bottom.
  style.fill = chance(0.3) ? uniform(0.95, 1.04) : uniform(0.78, 0.92);
  static constexpr Desk kDesks[] = {Desk::wood, Desk::laminate, Desk::cloth};
  style.desk = kDesks[std::uniform_int_distribution<int>(0, 2)(random)];
  if (chance(0.2)) style.content[chance(0.5) ? 0 : 1] = Content::heading;
  // Fingers over the outer margin of the page the photo shows more of.
  if (chance(0.35)) style.hand = {style.aim.x >= 0.5 ? 2 : 0, uniform(0.2, 0.8), uniform(0.04, 0.1), false};
  style.light = chance(0.3) ? uniform(0.45, 0.6) : uniform(0.8, 1.05);
  style.shadow = chance(0.2);
  style.blur = uniform(0.6, 1.1);
  style.noise = uniform(2, 4);
  style.jpeg_quality = int(uniform(80, 93));
  return style;
}

// Median height and width of the letters in five bands across the print, their largest over
// their smallest less one; zero when a band holds too few letters to tell.
struct LetterSpread {
  double height = 0, width = 0;
};

LetterSpread letter_spread(const cv::Mat& page) {
  cv::Mat grey, ink;
  cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
  const int block = std::max(15, page.cols / 30) | 1;
  cv::adaptiveThreshold(grey, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, block, 20);
  cv::Mat labels, stats, centres;
  const int count = cv::connectedComponentsWithStats(ink, labels, stats, centres, 8);
  struct Letter {
    double x;
    int height, width;
  };
  std::vector<Letter> letters;
  for (int i = 1; i < count; ++i) {
    const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (x == 0 || y == 0 || x + w >= page.cols || y + h >= page.rows) continue;
    if (h < page.rows / 250 || h > page.rows / 20 || w > page.cols / 10 || stats.at<int>(i, cv::CC_STAT_AREA) < 6)
      continue;
    letters.push_back({centres.at<double>(i, 0), h, w});
  }
  if (letters.size() < 200) return {};
  auto [least, most] =
      std::minmax_element(letters.begin(), letters.end(), [](const Letter& a, const Letter& b) { return a.x < b.x; });
  const double from = least->x, span = std::max(1.0, most->x - from);
  constexpr int kBands = 5;
  std::array<std::vector<int>, kBands> heights, widths;
  for (const Letter& letter : letters) {
    const int band = std::min(kBands - 1, int((letter.x - from) / span * kBands));
    heights[band].push_back(letter.height);
    widths[band].push_back(letter.width);
  }
  auto spread = [](std::array<std::vector<int>, kBands>& bands) {
    double low = 1e9, high = 0;
    for (std::vector<int>& band : bands) {
      if (band.size() < 25) return 0.0;
      std::nth_element(band.begin(), band.begin() + band.size() / 2, band.end());
      low = std::min(low, double(band[band.size() / 2]));
      high = std::max(high, double(band[band.size() / 2]));
    }
    return high / low - 1;
  };
  return {spread(heights), spread(widths)};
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
  book.style = drawn_book(seed, least_curl_mm);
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
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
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
    std::printf("  %-5s %6.2f %% (%dx%d) width %+5.1f %%, letters height %4.1f %% width %4.1f %%%s\n",
                side == 0 ? "left" : "right", 100 * page.error, page.size.width, page.size.height,
                100 * page.width_error, 100 * page.letters.height, 100 * page.letters.width,
                page.both_halves ? " BOTH HALVES" : "");
  }
}

void CurledBooks(benchmark::State& state, unsigned first_seed, int all_books, double least_curl_mm) {
  const int count = bench_support::full_or_brief(all_books, 1);
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("jwapp_curled_books_" + std::to_string(getpid()));
  std::vector<BookReading> books(static_cast<std::size_t>(count));
  for (auto _ : state) {
    std::atomic<int> next{0};
    std::vector<std::thread> readers;
    const int at_once = std::min(count, std::max(1, int(std::thread::hardware_concurrency()) / 4));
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
      "letter height spread %.1f %%, letter width spread %.1f %%\n",
      pages, 100 * errors / std::max(1.0, characters), 100 * worst, lost, both, 100 * width, 100 * heights,
      100 * widths);
  state.counters["pages"] = pages;
  state.counters["cer"] = 100 * errors / std::max(1.0, characters);
  state.counters["cer_worst"] = 100 * worst;
  state.counters["lost"] = lost;
  state.counters["both_halves"] = both;
  state.counters["width_worst"] = 100 * width;
  state.counters["letter_height_spread"] = 100 * heights;
  state.counters["letter_width_spread"] = 100 * widths;
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
}

const bool registered = [] {
  setenv("OMP_THREAD_LIMIT", "1", 0);
  return true;
}();

}  // namespace

BENCHMARK_CAPTURE(CurledBooks, twenty_drawn_books, 6000u, 20, 10.0)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(CurledBooks, twelve_strongly_curled, 7000u, 12, 40.0)->Iterations(1)->Unit(benchmark::kSecond);
