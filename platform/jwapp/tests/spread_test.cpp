// Book spreads: edges found on generated curled spreads, pages flattened so that their
// ruled lines are straight, the split on the gutter, and the text legible again.
#include <jwapp/jwapp.h>

#include "fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

using namespace jwapp_test;

namespace {

// Largest departure of the blue ruled lines from straight lines, as a share of the page
// height; pages with fewer than 5 traced rules count as wholly bent.
double worst_rule_bend(const cv::Mat& page) {
  const std::vector<double> bends = rule_bends(page);
  if (bends.size() < 5) return 1.0;
  return *std::max_element(bends.begin(), bends.end());
}

struct Flattened {
  Spread spread;
  PageEdgeSet edges;
  cv::Mat left, right;
};

Flattened flatten(const SpreadStyle& style, unsigned seed, const TempFolder& folder) {
  std::mt19937 random(seed);
  Spread spread = render_spread(style, random);
  SplitSpread split = split_spread(spread.picture, folder);
  EXPECT_EQ(split.code, JW_OK);
  return {std::move(spread), split.edges, split.left, split.right};
}

}  // namespace

struct CurlCase {
  double curl;
  bool uneven_light;
  unsigned seed;
  Bed bed = Bed::dark;
  bool hands = false;
};

class SpreadFlattening : public testing::TestWithParam<CurlCase> {};

TEST_P(SpreadFlattening, RuledLinesComeOutStraightAndTheSplitIsOnTheGutter) {
  TempFolder folder;
  SpreadStyle style;
  style.curl = GetParam().curl;
  style.uneven_light = GetParam().uneven_light;
  style.bed = GetParam().bed;
  style.hands = GetParam().hands;
  Flattened result = flatten(style, GetParam().seed, folder);
  ASSERT_FALSE(result.left.empty());
  ASSERT_FALSE(result.right.empty());
  for (const EdgeCurve* curve : {&result.edges.LT, &result.edges.LB, &result.edges.RT, &result.edges.RB}) {
    EXPECT_GE(curve->CPCnt, 3);
    EXPECT_GT(curve->CurveCnt, curve->CPCnt);
  }
  float gutter = (result.edges.MiddleLine[0].x + result.edges.MiddleLine[1].x) / 2;
  EXPECT_NEAR(gutter, result.spread.gutter_x, 0.01 * result.spread.picture.cols);
  double bend_left = worst_rule_bend(result.left), bend_right = worst_rule_bend(result.right);
  std::printf("curl %.2f: rule bend left %.3f %%, right %.3f %% of the page height\n", style.curl, 100 * bend_left,
              100 * bend_right);
  EXPECT_LT(bend_left, 0.01);
  EXPECT_LT(bend_right, 0.01);
  // Each half holds one whole page: about a page's proportions.
  double aspect = double(result.spread.left.image.cols) / result.spread.left.image.rows;
  EXPECT_NEAR(double(result.left.cols) / result.left.rows, aspect, 0.06 * aspect);
  EXPECT_NEAR(double(result.right.cols) / result.right.rows, aspect, 0.06 * aspect);
}

INSTANTIATE_TEST_SUITE_P(Curls, SpreadFlattening,
                         testing::Values(CurlCase{0.04, false, 21}, CurlCase{0.10, false, 22}, CurlCase{0.16, true, 23},
                                         CurlCase{0.12, true, 25, Bed::wood, true},
                                         CurlCase{0.10, false, 26, Bed::light, true},
                                         CurlCase{0.14, true, 27, Bed::checker, false}));

TEST(SpreadManualEdges, UserEdgesFlattenAndBadEdgesFailWithoutFiles) {
  TempFolder folder;
  std::mt19937 random(24);
  SpreadStyle style;
  Spread spread = render_spread(style, random);
  save(folder.file("spread.jpg"), spread.picture, 92);
  auto source = wide(folder.file("spread.jpg"));
  auto edges = std::make_unique<PageEdgeSet>();
  ASSERT_EQ(JW_DetectEdge4UnfoldPage_W(source.c_str(), edges.get()), JW_OK);
  // The edit view hands back control points only; the library derives the curves itself.
  auto edited = std::make_unique<PageEdgeSet>(*edges);
  for (EdgeCurve* curve : {&edited->LT, &edited->LB, &edited->RT, &edited->RB}) curve->CurveCnt = 0;
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_GRAY);
  auto base = wide(folder.file("base.png")), target = wide(folder.file("target.jpg"));
  int unused = 0;
  ASSERT_EQ(JW_UnfoldPageByEdgeOnManual_W(source.c_str(), base.c_str(), target.c_str(), &param, edited.get(), &unused),
            JW_OK);
  cv::Mat whole = cv::imread(folder.file("base.png").string());
  EXPECT_LT(worst_rule_bend(whole(cv::Rect(0, 0, whole.cols / 2, whole.rows))), 0.01);
  EXPECT_LT(worst_rule_bend(whole(cv::Rect(whole.cols / 2, 0, whole.cols / 2, whole.rows))), 0.01);
  EXPECT_NEAR(double(whole.cols) / whole.rows, 2 * 0.76, 0.1);

  TempFolder empty;
  auto bl = wide(empty.file("bl.jpg")), br = wide(empty.file("br.jpg")), tl = wide(empty.file("tl.jpg")),
       tr = wide(empty.file("tr.jpg"));
  auto two_points = std::make_unique<PageEdgeSet>(*edges);
  two_points->RB.CPCnt = 2;
  EXPECT_EQ(JW_UnfoldPage2HalfByEdgeOnManual_W(source.c_str(), bl.c_str(), br.c_str(), tl.c_str(), tr.c_str(), &param,
                                               two_points.get()),
            JW_ERR_GEOMETRY);
  auto no_middle = std::make_unique<PageEdgeSet>(*edges);
  no_middle->MiddleLine[0] = {0, 0};
  EXPECT_EQ(JW_UnfoldPage2HalfByEdgeOnManual_W(source.c_str(), bl.c_str(), br.c_str(), tl.c_str(), tr.c_str(), &param,
                                               no_middle.get()),
            JW_ERR_GEOMETRY);
  EXPECT_EQ(JW_UnfoldPage2HalfByEdgeOnManual_W(source.c_str(), bl.c_str(), br.c_str(), tl.c_str(), tr.c_str(), &param,
                                               nullptr),
            JW_ERR_ARGUMENT);
  // A bare bed has no book on it.
  cv::imwrite(empty.file("bed.jpg").string(), cv::Mat(800, 1000, CV_8UC3, cv::Scalar(30, 30, 30)));
  auto bed = wide(empty.file("bed.jpg"));
  EXPECT_EQ(JW_UnfoldPage2HalfByEdge_W(bed.c_str(), bl.c_str(), br.c_str(), tl.c_str(), tr.c_str(), &param),
            JW_ERR_NOT_FOUND);
  EXPECT_EQ(file_count(empty.path()), 1);
}
