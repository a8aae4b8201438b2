// Hand-held photos of curled single pages: the single-page unfold and cut flatten them into
// pages tesseract reads well, and never pass off a piece of the page or a stretched one.
#include <jwapp/jwapp.h>

#include "curled_reading.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <future>
#include <map>
#include <vector>

using namespace jwapp_test;

namespace {

struct Outcome {
  int code = -1;
  cv::Mat page;
};

Outcome unfold(const std::filesystem::path& source, const TempFolder& folder) {
  auto s = wide(source), b = wide(folder.file("unfold_base.png")), t = wide(folder.file("unfold.jpg"));
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_UNCHANGED);
  Outcome out;
  out.code = JW_UnfoldPageByEdge_W(s.c_str(), b.c_str(), t.c_str(), &param);
  if (out.code == JW_OK) out.page = cv::imread(folder.file("unfold_base.png").string());
  return out;
}

Outcome cut(const std::filesystem::path& source, const TempFolder& folder) {
  auto s = wide(source), b = wide(folder.file("cut_base.png")), t = wide(folder.file("cut.jpg"));
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_UNCHANGED);
  PageCorners corners{};
  Outcome out;
  out.code = JW_CutSinglePageWithBase(s.c_str(), b.c_str(), t.c_str(), &param, &corners);
  if (out.code == JW_OK) out.page = cv::imread(folder.file("cut_base.png").string());
  return out;
}

// The cases read a few at a time side by side: one after another they make the longest test of
// the suite.
std::vector<CurledReading> read_every_case(const std::vector<CurledCase>& cases, const std::string& scratch) {
  constexpr std::size_t kAtOnce = 4;
  std::vector<CurledReading> readings;
  for (std::size_t first = 0; first < cases.size(); first += kAtOnce) {
    std::vector<std::future<CurledReading>> running;
    for (std::size_t i = first; i < std::min(cases.size(), first + kAtOnce); ++i) {
      running.push_back(std::async(std::launch::async, read_curled_case, std::cref(cases[i]), scratch));
    }
    for (std::future<CurledReading>& reading : running) readings.push_back(reading.get());
  }
  return readings;
}

}  // namespace

// Whatever either operation makes of a curled page, a page it returns is neither a piece of
// the paper seen (flattening only ever enlarges what the photo shows of it) nor larger than
// the page's span in the photo allows; otherwise it reports the page as not found.
TEST(CurledPages, NoPieceOfThePageAndNoStretchedPage) {
  for (const CurledCase& one : curled_cases()) {
    SCOPED_TRACE(one.page_class + ", seed " + std::to_string(one.seed));
    TempFolder folder;
    std::mt19937 random(one.seed);
    const CurledPage photo = render_curled_page(one.style, random);
    save(folder.file("photo.jpg"), photo.picture, 92);
    const cv::Rect span = cv::boundingRect(photo.outline) & cv::Rect({0, 0}, photo.picture.size());
    for (const Outcome& outcome : {unfold(folder.file("photo.jpg"), folder), cut(folder.file("photo.jpg"), folder)}) {
      if (outcome.code != JW_OK) {
        EXPECT_EQ(outcome.code, JW_ERR_NOT_FOUND);
        continue;
      }
      ASSERT_FALSE(outcome.page.empty());
      std::printf("%s %u: page %dx%d from a %dx%d span, paper %.0f px\n", one.page_class.c_str(), one.seed,
                  outcome.page.cols, outcome.page.rows, span.width, span.height, photo.paper_area);
      EXPECT_GE(double(outcome.page.total()), 0.6 * photo.paper_area);
      EXPECT_LE(std::max(outcome.page.cols, outcome.page.rows), 1.5 * std::max(span.width, span.height));
    }
  }
}

// Read by tesseract, the flattened pages come close to their printed text: at most 2 % of
// characters wrong over all pages, none above 6 %, and no class of picture reads worse than
// the raw photo turned upright.
TEST(CurledPages, FlattenedPagesReadAlmostWithoutError) {
  TempFolder folder;
  struct Totals {
    double raw = 0, unfolded = 0, cut = 0;
    int pages = 0;
  };
  std::map<std::string, Totals> classes;
  Totals all;
  const std::vector<CurledCase> cases = curled_cases();
  const std::vector<CurledReading> readings = read_every_case(cases, folder.path().string());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const CurledCase& one = cases[i];
    const CurledReading& reading = readings[i];
    SCOPED_TRACE(one.page_class + ", seed " + std::to_string(one.seed));
    std::printf("%-13s %u: raw %5.2f %%, unfolded %5.2f %% (%dx%d), cut %5.2f %% (%dx%d)\n", one.page_class.c_str(),
                one.seed, 100 * reading.raw, 100 * reading.unfolded, reading.unfolded_size.width,
                reading.unfolded_size.height, 100 * reading.cut, reading.cut_size.width, reading.cut_size.height);
    EXPECT_EQ(reading.unfold_code, JW_OK);
    EXPECT_EQ(reading.cut_code, JW_OK);
    EXPECT_LE(reading.unfolded, 0.06);
    EXPECT_LE(reading.cut, 0.06);
    for (Totals* totals : {&classes[one.page_class], &all}) {
      totals->raw += reading.raw;
      totals->unfolded += reading.unfolded;
      totals->cut += reading.cut;
      ++totals->pages;
    }
  }
  for (const auto& [name, totals] : classes) {
    SCOPED_TRACE(name);
    EXPECT_LE(totals.unfolded, totals.raw);
    EXPECT_LE(totals.cut, totals.raw);
  }
  EXPECT_LE(all.unfolded / all.pages, 0.02);
  EXPECT_LE(all.cut / all.pages, 0.02);
}
