// Hand-held photos of curled single pages: the single-page unfold and cut flatten them into
// pages tesseract reads well, and never pass off a piece of the page or a stretched one.
#include <jwapp/jwapp.h>

#include "curled_reading.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

using namespace jwapp_test;

// Whatever either operation makes of a curled page, a page it returns is neither a piece of
// the paper seen (flattening only ever enlarges what the photo shows of it) nor larger than
// the page's span in the photo allows; otherwise it reports the page as not found.
TEST(CurledPages, NoPieceOfThePageAndNoStretchedPage) {
  for (const CurledCase& one : curled_cases()) {
    SCOPED_TRACE(one.page_class + ", seed " + std::to_string(one.seed));
    TempFolder folder;
    std::mt19937 random(one.seed);
    const CurledPage photo = render_curled_page(one.style, random);
    const SinglePageOutcomes out = run_single_page_operations(photo, folder.file("photo").string());
    const cv::Rect span = cv::boundingRect(photo.outline) & cv::Rect({0, 0}, photo.picture.size());
    for (const auto& [code, page, corners] : {std::tuple(out.unfold_code, out.unfolded, (const PageCorners*)nullptr),
                                              std::tuple(out.cut_code, out.cut, &out.corners)}) {
      if (code != JW_OK) {
        EXPECT_EQ(code, JW_ERR_NOT_FOUND);
        continue;
      }
      ASSERT_FALSE(page.empty());
      std::printf("%s %u: page %dx%d from a %dx%d span, paper %.0f px\n", one.page_class.c_str(), one.seed, page.cols,
                  page.rows, span.width, span.height, photo.paper_area);
      EXPECT_FALSE(is_piece_of_page(page.size(), photo, corners));
      EXPECT_FALSE(is_stretched(page.size(), photo));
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
  // A few at a time side by side: one after another they make the longest test of the suite.
  const std::vector<CurledReading> readings = read_curled_cases(cases, folder.path().string(), 4);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const CurledCase& one = cases[i];
    const CurledReading& reading = readings[i];
    SCOPED_TRACE(one.page_class + ", seed " + std::to_string(one.seed));
    std::printf("%-13s %u: raw %5.2f %%, unfolded %5.2f %% (%dx%d), cut %5.2f %% (%dx%d)\n", one.page_class.c_str(),
                one.seed, 100 * reading.raw, 100 * reading.unfolded.error, reading.unfolded.size.width,
                reading.unfolded.size.height, 100 * reading.cut.error, reading.cut.size.width, reading.cut.size.height);
    EXPECT_EQ(reading.unfolded.code, JW_OK);
    EXPECT_EQ(reading.cut.code, JW_OK);
    EXPECT_LE(reading.unfolded.error, 0.06);
    EXPECT_LE(reading.cut.error, 0.06);
    for (Totals* totals : {&classes[one.page_class], &all}) {
      totals->raw += reading.raw;
      totals->unfolded += reading.unfolded.error;
      totals->cut += reading.cut.error;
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
