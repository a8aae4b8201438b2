// Split spread pages checked against their text lines: a page whose edges misled its
// flattening comes out with straight lines again, and the day log says so; the pages of
// sound spreads stay as their edges gave them.
#include <jwapp/jwapp.h>

#include "fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

using namespace jwapp_test;

namespace {

constexpr const char* kLevelled = "levelled by the lines";

// Worst departure of the page's ruled lines from straight, as a share of its height.
double rule_bend(const cv::Mat& page) {
  const std::vector<double> bends = rule_bends(page);
  return bends.size() < 5 ? 1.0 : *std::max_element(bends.begin(), bends.end());
}

// The day log of whatever runs in between, from a fresh log folder.
class LoggedRun {
 public:
  LoggedRun() { EXPECT_EQ(JW_AppInitialize(((folder_.path() / "log").string() + "/").c_str(), "model/"), JW_OK); }
  ~LoggedRun() { JW_AppRelease(); }
  LoggedRun(const LoggedRun&) = delete;
  LoggedRun& operator=(const LoggedRun&) = delete;
  std::string text() const { return day_log_text(folder_.path() / "log"); }

 private:
  TempFolder folder_;
};

}  // namespace

// An edge hidden under a hand or merged with the bed is found off the page's true edge over
// part of its length; the flattening between the edges then bends the text lines near it.
TEST(SpreadTextCheck, PageBentByAMisleadingEdgeIsLevelledByItsLines) {
  struct Case {
    const char* what;
    EdgeCurve PageEdgeSet::*curve;
    bool left_page;
    double shift;  // of the curve's middle, as a share of the page height; up is negative
  };
  for (const Case& one :
       {Case{"top edge of the left page found inside the page", &PageEdgeSet::LT, true, 0.04},
        Case{"top edge of the left page found out on the bed", &PageEdgeSet::LT, true, -0.04},
        Case{"bottom edge of the right page found inside the page", &PageEdgeSet::RB, false, -0.04}}) {
    SCOPED_TRACE(one.what);
    TempFolder folder;
    std::mt19937 random(24);
    const Spread spread = render_spread(SpreadStyle{}, random);
    save(folder.file("spread.jpg"), spread.picture, 92);
    const auto source = wide(folder.file("spread.jpg"));
    auto edges = std::make_unique<PageEdgeSet>();
    ASSERT_EQ(JW_DetectEdge4UnfoldPage_W(source.c_str(), edges.get()), JW_OK);
    EdgeCurve& curve = (*edges).*one.curve;
    for (int i = 1; i + 1 < curve.CPCnt; ++i)
      curve.CtrlPts[i].y +=
          float(one.shift * spread.page_height * std::sin(std::numbers::pi * i / double(curve.CPCnt - 1)));
    curve.CurveCnt = 0;
    LoggedRun run;
    const IMG_PROCESS_PARAM param = param_with(JW_COLOR_UNCHANGED);
    const auto bl = wide(folder.file("bl.png")), br = wide(folder.file("br.png")), tl = wide(folder.file("tl.jpg")),
               tr = wide(folder.file("tr.jpg"));
    ASSERT_EQ(JW_UnfoldPage2HalfByEdgeOnManual_W(source.c_str(), bl.c_str(), br.c_str(), tl.c_str(), tr.c_str(), &param,
                                                 edges.get()),
              JW_OK);
    const cv::Mat left = cv::imread(folder.file("bl.png").string()), right = cv::imread(folder.file("br.png").string());
    const cv::Mat& misled = one.left_page ? left : right;
    const Page& truth = one.left_page ? spread.left : spread.right;
    // Flattened between the misled edges, the rules bend by 1.6 to 1.9 % of the page height
    // and the page reads with 15 to 70 % of its characters wrong.
    const double cer = character_error_rate(truth.text, ocr(misled, folder.path().string()));
    std::printf("%s: rule bend %.2f %% of the page height, character error rate %.2f %%\n", one.what,
                100 * rule_bend(misled), 100 * cer);
    EXPECT_LT(rule_bend(misled), 0.005);
    EXPECT_LE(cer, 0.01);
    EXPECT_LT(rule_bend(one.left_page ? right : left), 0.002);
    // The finished page is made from the levelled one, not from the page between the edges.
    EXPECT_LT(rule_bend(cv::imread(folder.file(one.left_page ? "tl.jpg" : "tr.jpg").string())), 0.005);
    const std::string log = run.text();
    EXPECT_NE(log.find(std::string("the ") + (one.left_page ? "left" : "right") + " page's text lines bent by"),
              std::string::npos);
    EXPECT_EQ(log.find(std::string("the ") + (one.left_page ? "right" : "left") + " page's text lines"),
              std::string::npos);
  }
}

// The same faults in the picture itself, found by the spread's own edge search: a hand
// reaching over the left page's top edge, or the bed's colour over it. Flattened between the
// edges found, the left page's rules bend by 1.2 to 3.5 % of its height and it reads with
// half or more of its characters wrong.
TEST(SpreadTextCheck, PageWhoseEdgeIsHiddenOrMergedWithTheBedReadsAsFlat) {
  struct Case {
    const char* what;
    bool hand;    // else the bed's colour
    float along;  // where over the top edge, from the outer corner to the gutter
    float size;   // as a share of the page height
  };
  for (const Case& one : {Case{"a hand over the edge near the outer corner", true, 0.3f, 0.15f},
                          Case{"a hand over the edge near the gutter", true, 0.7f, 0.12f},
                          Case{"the bed's colour over the edge", false, 0.5f, 0.1f}}) {
    SCOPED_TRACE(one.what);
    TempFolder folder;
    std::mt19937 random(24);
    Spread spread = render_spread(SpreadStyle{}, random);
    const cv::Point2f at = spread.corners[0] + (spread.gutter[0] - spread.corners[0]) * one.along;
    const float unit = spread.page_height * one.size;
    if (one.hand)
      cv::ellipse(spread.picture, at - cv::Point2f(0, 1.2f * unit), cv::Size(int(0.9f * unit), int(1.6f * unit)), 0, 0,
                  360, cv::Scalar(120, 160, 215), cv::FILLED, cv::LINE_AA);
    else
      cv::ellipse(spread.picture, at, cv::Size(int(2 * unit), int(0.5f * unit)), 0, 0, 360,
                  cv::mean(spread.picture(cv::Rect(5, 5, 40, 40))), cv::FILLED, cv::LINE_AA);
    const SplitSpread split = split_spread(spread.picture, folder);
    ASSERT_EQ(split.code, JW_OK);
    const double cer = character_error_rate(spread.left.text, ocr(split.left, folder.path().string()));
    std::printf("%s: rule bend %.2f %% of the page height, character error rate %.2f %%\n", one.what,
                100 * rule_bend(split.left), 100 * cer);
    EXPECT_LT(rule_bend(split.left), 0.005);
    EXPECT_LE(cer, 0.02);
  }
}

// Sound spreads, and spreads whose pages come out with their lines bent by something other
// than a misleading edge (a hand's fingers joining the ends of a few lines, the steep curl
// next to the gutter), keep the pages their edges give.
TEST(SpreadTextCheck, OtherSpreadsKeepThePagesTheirEdgesGive) {
  struct Case {
    const char* what;
    SpreadStyle style;
    unsigned seed;
  };
  SpreadStyle leaning, cut_top, cut_bottom, turned, held;
  leaning.lean_degrees = -5, leaning.bed = Bed::checker;
  cut_top.cut_top = 0.05;
  cut_bottom.cut_bottom = 0.04, cut_bottom.lean_degrees = 2;
  turned.turn_degrees = 12;
  held.curl = 0.16, held.bed = Bed::light, held.hands = true, held.uneven_light = true;
  const Case cases[] = {{"level", SpreadStyle{}, 130},
                        {"leaning", leaning, 130},
                        {"cut at the top", cut_top, 130},
                        {"cut at the bottom", cut_bottom, 130},
                        {"turned", turned, 130},
                        {"held by hands", held, 130},
                        {"held by hands whose fingers join the ends of two lines", held, 320},
                        {"held by hands, lines bent next to the gutter", held, 317}};
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    TempFolder folder;
    std::mt19937 random(one.seed);
    const Spread spread = render_spread(one.style, random);
    LoggedRun run;
    ASSERT_EQ(split_spread(spread.picture, folder).code, JW_OK);
    EXPECT_EQ(run.text().find(kLevelled), std::string::npos);
  }
}
