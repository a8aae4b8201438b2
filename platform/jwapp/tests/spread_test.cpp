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

// The single-page cut of a picture holding an open book takes one of its pages, the one the
// picture shows most of, flattened as the split flattens it: its corners are that page's
// outer corners and gutter ends, it is as tall as a page and as wide as one, and it reads.
TEST(SpreadCutAsOnePage, TakesThePageThePictureShowsMostOfAndNeverBothPages) {
  struct Case {
    double lean, cut_top, turn;
    unsigned seed;
  };
  for (const Case& one : {Case{0, 0, 0, 201}, Case{3, 0, 0, 202}, Case{-2, 0.04, 0, 203}, Case{0, 0, 12, 204}}) {
    SCOPED_TRACE("seed " + std::to_string(one.seed));
    TempFolder folder;
    SpreadStyle style;
    style.frame = {3264, 2448};
    style.lean_degrees = one.lean;
    style.cut_top = one.cut_top;
    style.turn_degrees = one.turn;
    std::mt19937 random(one.seed);
    const Spread spread = render_spread(style, random);
    save(folder.file("spread.jpg"), spread.picture, 90);
    const auto source = wide(folder.file("spread.jpg")), base = wide(folder.file("base.png")),
               target = wide(folder.file("target.jpg"));
    const IMG_PROCESS_PARAM param = param_with(JW_COLOR_UNCHANGED);
    PageCorners corners{};
    ASSERT_EQ(JW_CutSinglePageWithBase(source.c_str(), base.c_str(), target.c_str(), &param, &corners), JW_OK);
    // The page whose corners the cut reports, which the picture shows at least as much of as the
    // other (a turned book shows its near page larger).
    const std::array<std::array<cv::Point2f, 4>, 2> pages{
        std::array{spread.corners[0], spread.gutter[0], spread.gutter[1], spread.corners[3]},
        std::array{spread.gutter[0], spread.corners[1], spread.corners[2], spread.gutter[1]}};
    auto miss = [&](int side, int corner) {
      // Corners beyond the frame are extrapolated there.
      return cv::norm(cv::Point2f(corners.Corners[corner].x, corners.Corners[corner].y) - pages[side][corner]);
    };
    const int side = miss(0, 0) + miss(0, 2) < miss(1, 0) + miss(1, 2) ? 0 : 1;
    for (int i = 0; i < 4; ++i) EXPECT_LT(miss(side, i), 0.03 * spread.page_height) << "corner " << i;
    auto area_seen = [&](const std::array<cv::Point2f, 4>& quad) {
      const std::vector<cv::Point2f> frame{{0, 0},
                                           {float(spread.picture.cols), 0},
                                           {float(spread.picture.cols), float(spread.picture.rows)},
                                           {0, float(spread.picture.rows)}};
      std::vector<cv::Point2f> inside;
      return cv::intersectConvexConvex(std::vector<cv::Point2f>(quad.begin(), quad.end()), frame, inside);
    };
    EXPECT_GE(area_seen(pages[side]), 0.97 * area_seen(pages[1 - side]));
    const cv::Mat page = cv::imread(folder.file("base.png").string());
    ASSERT_FALSE(page.empty());
    EXPECT_NEAR(page.rows, spread.page_height, 0.05 * spread.page_height);
    EXPECT_NEAR(page.cols, spread.page_width, 0.1 * spread.page_width);
    if (one.cut_top == 0) {
      const std::string& text = (side == 0 ? spread.left : spread.right).text;
      EXPECT_LE(character_error_rate(text, ocr(page, folder.path().string())), 0.02);
    }
  }
}
