// A flattened page whose columns came out squeezed over a stretch has its letters evened again;
// a page not known to be uneven is moved only where a stretch wider than one band runs uneven.
#include "../letter_widths.h"

#include "fixtures.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>

using namespace jwapp_test;

namespace {

// The page with its columns from..to (shares of its width) squeezed by factor: a stretch whose
// paper the flattening misjudged as lying flat.
cv::Mat squeezed(const cv::Mat& page, double from, double to, double factor) {
  const double start = from * page.cols, end = to * page.cols;
  const int width = int(std::lround(page.cols - (end - start) * (1 - factor)));
  cv::Mat map_x(page.rows, width, CV_32F), map_y(page.rows, width, CV_32F);
  for (int x = 0; x < width; ++x) {
    double source = x;
    if (x >= start)
      source = x < start + (end - start) * factor ? start + (x - start) / factor : x + (end - start) * (1 - factor);
    map_x.col(x).setTo(float(source));
  }
  for (int y = 0; y < page.rows; ++y) map_y.row(y).setTo(float(y));
  cv::Mat out;
  cv::remap(page, out, map_x, map_y, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  return out;
}

}  // namespace

TEST(LetterWidths, SqueezedStretchesAreEvenedAsFarAsTheyAreSureToBeUneven) {
  std::mt19937 random(5);
  PageStyle style;
  style.size = {1200, 1600};
  const cv::Mat page = render_page(style, random).image;
  struct Case {
    const char* what;
    cv::Mat page;
    jwapp::Unevenness unevenness;
    bool evened;
  };
  const Case cases[] = {
      {"an even page known to be uneven", page, jwapp::Unevenness::likely, false},
      {"an even page", page, jwapp::Unevenness::open, false},
      {"a wide stretch squeezed", squeezed(page, 0.55, 0.85, 0.6), jwapp::Unevenness::open, true},
      {"a wide stretch squeezed, known to be uneven", squeezed(page, 0.55, 0.85, 0.6), jwapp::Unevenness::likely, true},
      {"one band's width squeezed", squeezed(page, 0.7, 0.8, 0.55), jwapp::Unevenness::open, false},
      {"one band's width squeezed, known to be uneven", squeezed(page, 0.7, 0.8, 0.55), jwapp::Unevenness::likely,
       true},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    const auto evened = jwapp::even_letter_widths(one.page, one.unevenness);
    ASSERT_EQ(evened.has_value(), one.evened);
    if (!evened) continue;
    EXPECT_EQ(evened->rows, page.rows);
    // The squeezed columns are drawn out again: the page comes back near its drawn width.
    EXPECT_NEAR(evened->cols, page.cols, 0.05 * page.cols) << "squeezed to " << one.page.cols;
  }
}
