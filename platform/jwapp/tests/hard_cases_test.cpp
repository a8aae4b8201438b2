// Hard pictures: books lying askew, spreads cut off by the frame and pages photographed at
// a steep angle. Every output must be sound: the split on the true gutter along its whole
// length, no page larger than the picture allows, and no success on a piece of a page.
#include <jwapp/jwapp.h>

#include "fixtures.h"
#include "spread_geometry.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

using namespace jwapp_test;

struct HardSpreadCase {
  double lean_degrees, cut_top, cut_bottom;
  unsigned seed;
  Bed bed = Bed::dark;
  bool hands = false;
  double turn_degrees = 0;
  double curl = 0.10;
  bool uneven_light = false;
};

class HardSpread : public testing::TestWithParam<HardSpreadCase> {};

// The split follows the gutter from its top to its bottom end, and pages of one book differ
// by little: the twins come out alike and neither is larger than the book's span allows.
TEST_P(HardSpread, SplitFollowsTheGutterAndTwinPagesComeOutAlike) {
  TempFolder folder;
  SpreadStyle style;
  style.lean_degrees = GetParam().lean_degrees;
  style.cut_top = GetParam().cut_top;
  style.cut_bottom = GetParam().cut_bottom;
  style.bed = GetParam().bed;
  style.hands = GetParam().hands;
  style.turn_degrees = GetParam().turn_degrees;
  style.curl = GetParam().curl;
  style.uneven_light = GetParam().uneven_light;
  std::mt19937 random(GetParam().seed);
  Spread spread = render_spread(style, random);
  SplitSpread result = split_spread(spread.picture, folder);
  ASSERT_EQ(result.code, JW_OK);
  ASSERT_FALSE(result.left.empty());
  ASSERT_FALSE(result.right.empty());
  double error = split_error(result.edges, spread);
  const CornerErrors corners = corner_errors(result.edges, spread);
  const double fold_end = fold_end_error(result.edges, spread);
  const double tilt = std::max(worst_rule_tilt(result.left), worst_rule_tilt(result.right));
  std::printf(
      "lean %.1f deg, turn %.0f deg, cut %.2f/%.2f: split off the gutter by %.2f %% of the page width, corners off "
      "by %.2f %% (seen) and %.2f %% (extrapolated) of the page diagonal, fold ends by %.2f %% of the page "
      "height, rules tilted by up to %.2f %%, pages %dx%d and %dx%d of %.0f rows\n",
      style.lean_degrees, style.turn_degrees, style.cut_top, style.cut_bottom, 100 * error, 100 * corners.seen,
      100 * corners.extrapolated, 100 * fold_end, 100 * tilt, result.left.cols, result.left.rows, result.right.cols,
      result.right.rows, spread.page_height);
  // A turned book's fold shades one page more widely than the other, and its pages stand at
  // other distances from the camera than the bed: there the split keeps within half a percent
  // and the page height within five.
  const bool turned = style.turn_degrees != 0;
  EXPECT_LE(error, turned ? 0.005 : 0.0025);
  EXPECT_LE(corners.seen, 0.005);
  EXPECT_LE(corners.extrapolated, 0.02);
  // A seen fold end is read where the pages' edges dip at the gutter, which on a curled book
  // stands a little off the gutter's foot on the bed; a mask run down into a lit bed below
  // the book would take it to the frame.
  EXPECT_LE(fold_end, 0.04);
  EXPECT_LE(tilt, 0.015);
  // A page cut by the frame comes out whole, its lost strip blank: as tall as its twin seen whole.
  EXPECT_NEAR(result.left.rows, spread.page_height, (turned ? 0.05 : 0.04) * spread.page_height);
  EXPECT_EQ(result.left.rows, result.right.rows);
  double left_aspect = double(result.left.cols) / result.left.rows;
  double right_aspect = double(result.right.cols) / result.right.rows;
  EXPECT_NEAR(left_aspect, right_aspect, 0.04 * left_aspect);
  for (const cv::Mat& page : {result.left, result.right}) {
    EXPECT_LE(page.cols, 1.3 * spread.page_width);
    EXPECT_LE(page.rows, spread.picture.rows);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HardSpread,
    testing::Values(HardSpreadCase{0, 0, 0, 61}, HardSpreadCase{1, 0, 0, 62}, HardSpreadCase{2, 0, 0, 63, Bed::wood},
                    HardSpreadCase{3, 0, 0, 64, Bed::light, true}, HardSpreadCase{4, 0, 0, 65},
                    HardSpreadCase{5, 0, 0, 66, Bed::gray, true}, HardSpreadCase{-3, 0, 0, 67, Bed::checker},
                    HardSpreadCase{-5, 0, 0, 68}, HardSpreadCase{0, 0.02, 0, 71}, HardSpreadCase{0, 0.05, 0, 72},
                    HardSpreadCase{0, 0, 0.03, 73}, HardSpreadCase{0, 0, 0.05, 74}, HardSpreadCase{3, 0.04, 0, 75},
                    HardSpreadCase{4, 0, 0.02, 78}, HardSpreadCase{-2, 0.05, 0, 76, Bed::wood},
                    HardSpreadCase{0, 0, 0.04, 77, Bed::light, true}, HardSpreadCase{2, 0, 0.05, 79, Bed::checker},
                    HardSpreadCase{0, 0, 0.03, 80, Bed::wood}, HardSpreadCase{0, 0, 0, 81, Bed::dark, false, 12},
                    HardSpreadCase{2, 0, 0, 82, Bed::wood, false, -15},
                    HardSpreadCase{0, 0.03, 0, 83, Bed::gray, true, 10}, HardSpreadCase{-3, 0, 0.03, 326, Bed::checker},
                    HardSpreadCase{-3, 0.03, 0, 314, Bed::light, false, 9},
                    HardSpreadCase{-1, 0, 0.01, 309, Bed::green}, HardSpreadCase{-4, 0, 0.05, 357},
                    HardSpreadCase{0, 0.04, 0, 348, Bed::green, false, -10},
                    HardSpreadCase{-3, 0, 0.03, 328, Bed::dark, true, -12},
                    HardSpreadCase{-2, 0, 0.05, 349, Bed::light, true, -9}, HardSpreadCase{3, 0.05, 0, 375, Bed::light},
                    HardSpreadCase{2, 0.05, 0, 468, Bed::light, true, 4},
                    HardSpreadCase{0, 0, 0, 161, Bed::light, true, 0, 0.16, true},
                    HardSpreadCase{0, 0, 0, 164, Bed::light, true, 0, 0.16, true},
                    HardSpreadCase{0, 0, 0, 343, Bed::light, true, 0, 0.16, true},
                    HardSpreadCase{-1, 0, 0.03, 305, Bed::checker, true},
                    HardSpreadCase{4, 0, 0.02, 318, Bed::light, true, 0, 0.10, true},
                    HardSpreadCase{-2, 0, 0.02, 322, Bed::light, false, -12, 0.10, true},
                    HardSpreadCase{-1, 0, 0.05, 333, Bed::light, false, 0, 0.10, true},
                    HardSpreadCase{0, 0.04, 0, 359, Bed::light, false, 0, 0.10, true},
                    HardSpreadCase{-1, 0, 0.03, 301, Bed::light, true, 0, 0.16, true},
                    HardSpreadCase{0, 0.03, 0, 307, Bed::light, true, 0, 0.16, true},
                    HardSpreadCase{-3.5, 0.05, 0, 400, Bed::wood, false, 0, 0.16},
                    HardSpreadCase{3.3, 0.05, 0, 400, Bed::wood, true, 0, 0.12},
                    HardSpreadCase{-4, 0.02, 0, 401, Bed::wood, false, 8, 0.11},
                    HardSpreadCase{3.3, 0, 0.045, 401, Bed::wood, true, 5.5, 0.08, true},
                    HardSpreadCase{-3.5, 0, 0.015, 672, Bed::light, false, 0, 0.11, true},
                    // Ruled lines stopping short of the fold either side darken the columns beside it,
                    // and the page edge beyond the frame mirrors the seen one as found.
                    HardSpreadCase{-0.2, 0, 0.023, 11, Bed::light, false, 0, 0.14, true},
                    HardSpreadCase{1.3, 0.012, 0, 6, Bed::checker, true, 0, 0.14, true},
                    HardSpreadCase{0.8, 0.019, 0, 8, Bed::light, false, 0, 0.14},
                    // A corner on the frame's last row, extrapolated from the rows of print: read
                    // in the middle of a curled page they stand further apart than at its edge.
                    HardSpreadCase{-3.576, 0, 0.04549, 2, Bed::dark, false, 0, 0.1107},
                    // A book turned hard about its gutter, strongly curled: the raised page hides the
                    // rise from its binding that its twin shows.
                    HardSpreadCase{0.5, 0.038, 0, 931, Bed::checker, false, -14.6, 0.14},
                    HardSpreadCase{3.4, 0.029, 0, 812, Bed::gray, false, 14.5, 0.16},
                    HardSpreadCase{-1.9, 0, 0.043, 886, Bed::wood, false, -11.2, 0.14},
                    HardSpreadCase{2.1, 0.016, 0, 755, Bed::checker, true, -12.7, 0.15, true}));

// A page cut off by the frame comes out with its ruled lines level down to the last one: a
// fold end misplaced beyond the frame tilts the lines nearest the cut.
TEST(FrameCut, RulesOfACutPageStayLevel) {
  struct Case {
    double lean_degrees, cut_top, cut_bottom;
    unsigned seed;
  };
  for (const Case& one : {Case{2, 0, 0.04, 141}, Case{2, 0, 0.04, 143}, Case{-2, 0.05, 0, 76}, Case{0, 0.05, 0, 72},
                          Case{4, 0, 0.02, 78}}) {
    TempFolder folder;
    SpreadStyle style;
    style.lean_degrees = one.lean_degrees;
    style.cut_top = one.cut_top;
    style.cut_bottom = one.cut_bottom;
    std::mt19937 random(one.seed);
    const SplitSpread result = split_spread(render_spread(style, random).picture, folder);
    ASSERT_EQ(result.code, JW_OK);
    for (const bool left : {true, false}) {
      const cv::Mat& page = left ? result.left : result.right;
      ASSERT_GE(rule_tilts(page).size(), 10u);
      const double worst = worst_rule_tilt(page);
      std::printf("lean %.0f deg, cut %.2f/%.2f, seed %u, %s page: rules tilted by up to %.2f %%\n", one.lean_degrees,
                  one.cut_top, one.cut_bottom, one.seed, left ? "left" : "right", 100 * worst);
      EXPECT_LE(worst, 0.015);
    }
  }
}

// A book leaving the frame is said so in the day log, and only then.
TEST(FrameCut, TheLogSaysWhenCornersAreExtrapolated) {
  struct Case {
    double cut_top, cut_bottom;
    bool extrapolated;
  };
  for (const Case& one : {Case{0.04, 0, true}, Case{0, 0.03, true}, Case{0, 0, false}}) {
    TempFolder folder;
    const std::string logs = (folder.path() / "log").string() + "/";
    ASSERT_EQ(JW_AppInitialize(logs.c_str(), "model/"), JW_OK);
    SpreadStyle style;
    style.cut_top = one.cut_top;
    style.cut_bottom = one.cut_bottom;
    std::mt19937 random(91);
    const SplitSpread result = split_spread(render_spread(style, random).picture, folder);
    EXPECT_EQ(result.code, JW_OK);
    EXPECT_EQ(JW_AppRelease(), JW_OK);
    const std::string text = day_log_text(folder.path() / "log");
    EXPECT_EQ(text.find("extrapolated") != std::string::npos, one.extrapolated) << text;
  }
}

// Steep photographs: whatever the corners found, the cut page is never larger than the
// page's span in the picture allows after undoing a tilt of the page.
TEST(SteepPhotos, CutPageStaysWithinTheSourceSpan) {
  TempFolder folder;
  int refused = 0, oversized = 0;
  const int cases = 24;
  for (int i = 0; i < cases; ++i) {
    std::mt19937 random(500 + i);
    Page page = render_page({}, random);
    SceneStyle style = varied_style(i, random);
    style.perspective = 15 + 20 * (i % 5) / 4.0;
    style.page_share = 0.6;
    Scene scene = place_page(page.image, style, random);
    save(folder.file("photo.jpg"), scene.picture, 90);
    auto source = wide(folder.file("photo.jpg")), base = wide(folder.file("base.png")),
         target = wide(folder.file("target.jpg"));
    IMG_PROCESS_PARAM param = param_with(JW_COLOR_UNCHANGED);
    PageCorners corners{};
    int code = JW_CutSinglePageWithBase(source.c_str(), base.c_str(), target.c_str(), &param, &corners);
    if (code != JW_OK) {
      ++refused;
      continue;
    }
    cv::Mat cut = cv::imread(folder.file("base.png").string());
    double longest = 0;
    for (int k = 0; k < 4; ++k)
      longest = std::max<double>(longest, cv::norm(scene.corners[k] - scene.corners[(k + 1) % 4]));
    if (std::max(cut.cols, cut.rows) > 1.5 * longest) ++oversized;
  }
  std::printf("steep photos: %d of %d refused, %d oversized\n", refused, cases, oversized);
  EXPECT_EQ(oversized, 0);
}

// Corners handed in by the user far off any seen rectangle: the straightened page keeps
// within what its sides span in the picture.
TEST(CutByPoints, PageStaysWithinTheSpanOfItsSides) {
  TempFolder folder;
  save(folder.file("photo.jpg"), cv::Mat(864, 1152, CV_8UC3, cv::Scalar(200, 205, 210)), 90);
  auto source = wide(folder.file("photo.jpg")), base = wide(folder.file("base.png")),
       target = wide(folder.file("target.jpg"));
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_UNCHANGED);
  const PageCorners cases[] = {{0, {{12, 198}, {1122, 415}, {1052, 576}, {9, 636}}},
                               {0, {{101, 45}, {767, 217}, {651, 814}, {466, 663}}},
                               {0, {{98, 25}, {1082, 290}, {633, 688}, {242, 722}}},
                               {0, {{259, 154}, {909, 407}, {811, 596}, {136, 761}}}};
  for (const PageCorners& corners : cases) {
    ASSERT_EQ(JW_CutSinglePageByPoints_W(source.c_str(), base.c_str(), target.c_str(), corners, &param), JW_OK);
    cv::Mat page = cv::imread(folder.file("base.png").string());
    auto side = [&](int a, int b) {
      return std::hypot(corners.Corners[a].x - corners.Corners[b].x, corners.Corners[a].y - corners.Corners[b].y);
    };
    std::printf("cut by points: %dx%d\n", page.cols, page.rows);
    EXPECT_LE(page.cols, 1.5 * std::max(side(0, 1), side(3, 2)) + 2);
    EXPECT_LE(page.rows, 1.5 * std::max(side(0, 3), side(1, 2)) + 2);
  }
}

// The edge editor hands back the middle line where the user left it, which need not be on the
// pages' gutter ends: moving it must not add blank paper at the gutter of a turned book's pages.
TEST(ManualEdges, AMiddleLineMovedOffTheFoldAddsNoPaperAtTheGutter) {
  struct Case {
    SpreadStyle style;
    unsigned seed;
  };
  // The middle line's top and bottom end moved across, in shares of the page width.
  const std::pair<double, double> moves[] = {{-0.03, -0.03}, {0.03, 0.03}, {-0.03, 0.03}, {0.05, -0.01}};
  for (const Case& one :
       {Case{{.turn_degrees = 12}, 81},
        Case{{.curl = 0.14, .bed = Bed::checker, .lean_degrees = 0.5, .turn_degrees = -14.6, .cut_top = 0.038}, 931},
        Case{{.curl = 0.16, .bed = Bed::gray, .lean_degrees = 3.4, .turn_degrees = 14.5, .cut_top = 0.029}, 812}}) {
    TempFolder folder;
    std::mt19937 random(one.seed);
    const Spread spread = render_spread(one.style, random);
    save(folder.file("spread.jpg"), spread.picture, 92);
    const auto source = wide(folder.file("spread.jpg"));
    auto found = std::make_unique<PageEdgeSet>();
    ASSERT_EQ(JW_DetectEdge4UnfoldPage_W(source.c_str(), found.get()), JW_OK);
    const IMG_PROCESS_PARAM param = param_with(JW_COLOR_UNCHANGED);
    const auto bl = wide(folder.file("bl.png")), br = wide(folder.file("br.png")), tl = wide(folder.file("tl.jpg")),
               tr = wide(folder.file("tr.jpg"));
    auto unfold = [&](const PageEdgeSet& edges) {
      EXPECT_EQ(JW_UnfoldPage2HalfByEdgeOnManual_W(source.c_str(), bl.c_str(), br.c_str(), tl.c_str(), tr.c_str(),
                                                   &param, &edges),
                JW_OK);
      return std::pair(cv::imread(folder.file("bl.png").string()), cv::imread(folder.file("br.png").string()));
    };
    const auto [left, right] = unfold(*found);
    ASSERT_FALSE(left.empty());
    ASSERT_FALSE(right.empty());
    for (const auto& [top, bottom] : moves) {
      auto moved = std::make_unique<PageEdgeSet>(*found);
      moved->MiddleLine[0].x += float(top * spread.page_width);
      moved->MiddleLine[1].x += float(bottom * spread.page_width);
      const auto [moved_left, moved_right] = unfold(*moved);
      ASSERT_FALSE(moved_left.empty());
      ASSERT_FALSE(moved_right.empty());
      std::printf(
          "turn %.1f deg, seed %u, middle line moved by %.0f/%.0f %% of the page width: pages %dx%d and %dx%d, "
          "%dx%d and %dx%d on the fold\n",
          one.style.turn_degrees, one.seed, 100 * top, 100 * bottom, moved_left.cols, moved_left.rows, moved_right.cols,
          moved_right.rows, left.cols, left.rows, right.cols, right.rows);
      EXPECT_NEAR(moved_left.cols, left.cols, 0.005 * left.cols);
      EXPECT_NEAR(moved_right.cols, right.cols, 0.005 * right.cols);
      EXPECT_NEAR(moved_left.rows, left.rows, 0.005 * left.rows);
    }
  }
}
