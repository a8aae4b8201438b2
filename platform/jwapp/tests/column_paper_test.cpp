// The clean-up of a flattened book page keeps the page's half up to date, for the finish to
// read, by halving again only where it changed the page: the shaded columns it lifts and the
// bed it paints at either end. The half must be the cleaned page halved, byte for byte, at odd
// and even sizes, with shade and bed, one or both, and neither.
#include "column_paper.h"
#include "halving.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>
#include <string>

namespace {

struct DrawnPage {
  cv::Size size;
  bool shade, bed;
};

// Paper with rows of letter-sized marks; a curl's shade deepening towards the right edge over
// its last fifth of columns, and dark bed along the top and bottom over a middle stretch.
cv::Mat drawn_page(const DrawnPage& drawn) {
  cv::Mat page(drawn.size, CV_8UC3, cv::Scalar(200, 212, 220));
  std::mt19937 random(unsigned(drawn.size.area()));
  std::uniform_int_distribution<int> noise(-6, 6);
  for (int y = 0; y < page.rows; ++y)
    for (int x = 0; x < page.cols; ++x)
      for (int c = 0; c < 3; ++c)
        page.at<cv::Vec3b>(y, x)[c] = cv::saturate_cast<uchar>(page.at<cv::Vec3b>(y, x)[c] + noise(random));
  for (int y = page.rows / 8; y + 6 < page.rows * 7 / 8; y += 14)
    for (int x = page.cols / 10; x + 5 < page.cols * 9 / 10; x += 9)
      cv::rectangle(page, {x, y, 5, 6}, cv::Scalar(40, 40, 40), cv::FILLED);
  if (drawn.shade)
    for (int x = page.cols * 4 / 5; x < page.cols; ++x) {
      const double dim = 1.0 - 0.4 * (x - page.cols * 4 / 5) / (page.cols / 5.0);
      page.col(x).convertTo(page.col(x), -1, dim);
    }
  if (drawn.bed) {
    const int depth = std::max(3, page.rows / 40);
    const cv::Rect stretch(page.cols / 4, 0, page.cols / 2, depth);
    page(stretch).setTo(cv::Scalar(30, 25, 20));
    page(stretch + cv::Point(0, page.rows - depth)).setTo(cv::Scalar(30, 25, 20));
    page(cv::Rect(page.cols / 3, 0, 7, depth + 1)).setTo(cv::Scalar(35, 30, 25));
  }
  return page;
}

TEST(ColumnPaper, HalfKeptAsTheCleanedPageHalved) {
  const DrawnPage cases[] = {{{640, 900}, true, true},  {{641, 901}, true, true},   {{641, 900}, true, false},
                             {{640, 901}, false, true}, {{333, 480}, false, false}, {{1393, 1909}, true, true}};
  for (const DrawnPage& drawn : cases) {
    SCOPED_TRACE(std::to_string(drawn.size.width) + " x " + std::to_string(drawn.size.height) +
                 (drawn.shade ? ", shade" : "") + (drawn.bed ? ", bed" : ""));
    const cv::Mat page = drawn_page(drawn);
    cv::Mat alone = page.clone(), kept = page.clone(), half = jwapp::halved(page);
    jwapp::clean_flattened_page(alone);
    jwapp::clean_flattened_page(kept, &half);
    EXPECT_EQ(cv::norm(kept, alone, cv::NORM_INF), 0);
    if (drawn.shade || drawn.bed) {
      EXPECT_GT(cv::norm(kept, page, cv::NORM_INF), 0) << "the drawn page needs cleaning";
    }
    EXPECT_EQ(cv::norm(half, jwapp::halved(kept), cv::NORM_INF), 0);
  }
}

}  // namespace
