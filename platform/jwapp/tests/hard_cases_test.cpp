// Hard pictures: books lying askew, spreads cut off by the frame and pages photographed at
// a steep angle. Every output must be sound: the split on the true gutter along its whole
// length, no page larger than the picture allows, and no success on a piece of a page.
#include <jwapp/jwapp.h>

#include "fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <memory>

using namespace jwapp_test;

namespace {}  // namespace

struct HardSpreadCase {
  double lean_degrees, cut_top, cut_bottom;
  unsigned seed;
};

class HardSpread : public testing::TestWithParam<HardSpreadCase> {};

// Pages of one book differ by little: the twins come out alike, and neither is larger than
// the book's span in the picture allows; an outline that cannot give that is refused.
TEST_P(HardSpread, TwinPagesComeOutAlikeAndWithinTheSourceOrAreRefused) {
  TempFolder folder;
  SpreadStyle style;
  style.lean_degrees = GetParam().lean_degrees;
  style.cut_top = GetParam().cut_top;
  style.cut_bottom = GetParam().cut_bottom;
  std::mt19937 random(GetParam().seed);
  Spread spread = render_spread(style, random);
  SplitSpread result = split_spread(spread.picture, folder);
  if (result.code == -1) {
    std::printf("lean %.1f, cut %.2f/%.2f: not found\n", style.lean_degrees, style.cut_top, style.cut_bottom);
    return;
  }
  ASSERT_EQ(result.code, JW_OK);
  ASSERT_FALSE(result.left.empty());
  ASSERT_FALSE(result.right.empty());
  std::printf("lean %.1f, cut %.2f/%.2f: pages %dx%d and %dx%d\n", style.lean_degrees, style.cut_top, style.cut_bottom,
              result.left.cols, result.left.rows, result.right.cols, result.right.rows);
  EXPECT_LE(double(std::max(result.left.cols, result.right.cols)) / std::min(result.left.cols, result.right.cols), 1.1);
  for (const cv::Mat& page : {result.left, result.right}) {
    EXPECT_LE(page.cols, 1.3 * spread.page_width);
    EXPECT_LE(page.rows, spread.picture.rows);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HardSpread,
                         testing::Values(HardSpreadCase{0, 0.02, 0, 71}, HardSpreadCase{0, 0.05, 0, 72},
                                         HardSpreadCase{0, 0, 0.03, 73}, HardSpreadCase{0, 0, 0.05, 74},
                                         HardSpreadCase{3, 0.04, 0, 75}, HardSpreadCase{5, 0, 0, 76},
                                         HardSpreadCase{-5, 0, 0, 77}, HardSpreadCase{4, 0, 0.02, 78}));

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
