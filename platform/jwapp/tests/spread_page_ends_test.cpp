// The ends of split spread pages: edges found a little out on the bed leave no strip of it along
// the pages' top and bottom, and print the top edge cuts through stays.
#include <jwapp/jwapp.h>

#include "fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>

using namespace jwapp_test;

namespace {

struct Split {
  cv::Mat left, right;
};

// The spread split between its edges found, each top edge moved down and each bottom edge up
// by the given picture pixels (negative: out on the bed).
Split split_with_edges_moved(const Spread& spread, float inward, const TempFolder& folder) {
  save(folder.file("spread.jpg"), spread.picture, 92);
  const auto source = wide(folder.file("spread.jpg"));
  auto edges = std::make_unique<PageEdgeSet>();
  EXPECT_EQ(JW_DetectEdge4UnfoldPage_W(source.c_str(), edges.get()), JW_OK);
  for (auto [curve, down] : {std::pair{&PageEdgeSet::LT, 1.f}, std::pair{&PageEdgeSet::RT, 1.f},
                             std::pair{&PageEdgeSet::LB, -1.f}, std::pair{&PageEdgeSet::RB, -1.f}}) {
    EdgeCurve& edge = (*edges).*curve;
    for (int i = 0; i < edge.CPCnt; ++i) edge.CtrlPts[i].y += down * inward;
    edge.CurveCnt = 0;
  }
  for (JW_Point2f* end : {&edges->LeftLine[0], &edges->MiddleLine[0], &edges->RightLine[0]}) end->y += inward;
  for (JW_Point2f* end : {&edges->LeftLine[1], &edges->MiddleLine[1], &edges->RightLine[1]}) end->y -= inward;
  const IMG_PROCESS_PARAM param = param_with(JW_COLOR_UNCHANGED);
  const auto bl = wide(folder.file("bl.png")), br = wide(folder.file("br.png")), tl = wide(folder.file("tl.jpg")),
             tr = wide(folder.file("tr.jpg"));
  EXPECT_EQ(JW_UnfoldPage2HalfByEdgeOnManual_W(source.c_str(), bl.c_str(), br.c_str(), tl.c_str(), tr.c_str(), &param,
                                               edges.get()),
            JW_OK);
  return {cv::imread(folder.file("bl.png").string()), cv::imread(folder.file("br.png").string())};
}

// The share of a band of rows darker than half the page's paper.
double dark_share(const cv::Mat& page, int from, int rows) {
  cv::Mat grey;
  cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
  cv::Mat sorted = grey.reshape(1, 1).clone();
  cv::sort(sorted, sorted, cv::SORT_ASCENDING);
  const double paper = sorted.at<uchar>(int(sorted.total() * 9 / 10));
  const cv::Mat band = grey.rowRange(from, from + rows);
  return double(cv::countNonZero(band < paper / 2)) / double(band.total());
}

}  // namespace

TEST(SpreadPageEnds, BedAtThePagesEndsComesOutAsPaperAndPrintAtThemStays) {
  std::mt19937 random(24);
  const Spread spread = render_spread(SpreadStyle{}, random);
  const TempFolder folder;
  // Found as they are, the pages' first rows of print lie this far below the top.
  const Split found = split_with_edges_moved(spread, 0, folder);
  ASSERT_FALSE(found.left.empty());
  cv::Mat ink_rows;
  cv::Mat grey;
  cv::cvtColor(found.left, grey, cv::COLOR_BGR2GRAY);
  cv::reduce(grey < 100, ink_rows, 1, cv::REDUCE_MAX);
  int first_print = 0;
  while (first_print < ink_rows.rows / 2 && ink_rows.at<uchar>(first_print) == 0) ++first_print;
  ASSERT_LT(first_print, ink_rows.rows / 2);
  const float scale = spread.page_height / float(found.left.rows);

  // Edges found out on the dark bed by 1.5 % of the page's height left a strip of it as deep
  // along each page's top and bottom.
  {
    SCOPED_TRACE("edges out on the bed");
    const Split split = split_with_edges_moved(spread, -0.015f * spread.page_height, folder);
    for (const cv::Mat* page : {&split.left, &split.right}) {
      ASSERT_FALSE(page->empty());
      const int band = page->rows / 40;
      EXPECT_LT(dark_share(*page, 0, band), 0.002);
      EXPECT_LT(dark_share(*page, page->rows - band, band), 0.002);
    }
  }
  // A top edge found through the first line of print cuts its letters: what is left of them stays.
  {
    SCOPED_TRACE("top edge through the first line of print");
    const Split split = split_with_edges_moved(spread, (first_print + 6) * scale, folder);
    ASSERT_FALSE(split.left.empty());
    EXPECT_GT(dark_share(split.left, 0, 3), 0.02);
  }
}
