// The edge clipping geometry by table: the margins both ways with their uncut outer edges, the
// slider conversions, the size text, the pairing of "L" and "R" pages, the common display scale and
// the previews meeting at the spine.
#include "batch/edge_clip_geometry.h"

#include <gtest/gtest.h>

#include <string>

#include "batch/cut_geometry.h"

#include "cut_test_support.h"

namespace {

using batch_test::ExpectRect;
using batch_test::ShowRect;

// Copies unit by unit, which is right for the ASCII digits, dashes and asterisks compared here;
// other characters would be mangled.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

const RECT kPage{0, 0, 3000, 2000};

TEST(EdgeClipGeometry, MarginsGiveTheCutRectangle) {
  struct Case {
    const char* what;
    std::vector<MarginField> edits;
    RECT expected;
  };
  // On a left page the spine is at the right: right is 3000 - 100 = 2900 and left is 3000 - 2800 =
  // 200. A right page mirrors this, with left 100 and right 2800. Outer 1000 with spine 2500 gives
  // left 2000 beyond right 500, so nothing is left. "12px" reads as 12 and gives the bottom 2000 -
  // 12 = 1988.
  const Case cases[] = {
      {"left page: outer width kept, spine, top, bottom",
       LeftMarginFields(u"2800", u"100", u"50", u"50"),
       {200, 50, 2900, 1950}},
      {"right page: spine, outer width kept", RightMarginFields(u"2800", u"100", u"50", u"50"), {100, 50, 2800, 1950}},
      {"\"--\" leaves the left outer edge uncut", LeftMarginFields(u"--", u"0", u"0", u"0"), kPage},
      {"\"--\" leaves the right outer edge uncut", RightMarginFields(u"--", u"0", u"0", u"0"), kPage},
      {"a right outer 5000 stops at the page edge", RightMarginFields(u"5000", u"0", u"0", u"0"), kPage},
      {"an outer \"0\" keeps no width", LeftMarginFields(u"0", u"0", u"0", u"0"), {0, 0, 0, 0}},
      {"overlapping margins leave nothing", LeftMarginFields(u"1000", u"2500", u"0", u"0"), {0, 0, 0, 0}},
      {"text that is no number counts 0", RightMarginFields(u"--", u"abc", u"x", u"12px"), {0, 0, 3000, 1988}},
      {"fewer than four edits", {{u"EditL_Left", u"100"}}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) ExpectRect(MarginsToRect(kPage, c.edits), c.expected, c.what);
}

TEST(EdgeClipGeometry, ACutWritesItsMarginsBackWithUncutOuterEdgesAsDashes) {
  struct Case {
    RECT cut;
    bool rightPage;
    std::vector<std::string> expected;  // outer, spine, top, bottom
  };
  // An outer side lying on the page edge is written as "--" even if top or bottom is cut, as in
  // the last row. The other three margins are written as plain numbers, 0 included.
  const Case cases[] = {
      {{200, 50, 2900, 1950}, false, {"2800", "100", "50", "50"}},
      {{0, 0, 3000, 2000}, false, {"--", "0", "0", "0"}},
      {{100, 50, 2800, 1950}, true, {"2800", "100", "50", "50"}},
      {{0, 10, 3000, 1990}, true, {"--", "0", "10", "10"}},
  };
  for (const Case& c : cases) {
    std::vector<MarginField> edits =
        c.rightPage ? RightMarginFields(u"", u"", u"", u"") : LeftMarginFields(u"", u"", u"", u"");
    // No side is passed in, so the edits themselves have to tell a left page from a right one.
    // That is why they are built with the matching helper even though their texts are still empty.
    RectToMargins(kPage, c.cut, edits);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(Narrow(edits[i].text), c.expected[i]) << ShowRect(c.cut) << " " << i;
    // The dashes must read back as an uncut outer edge, otherwise writing a cut into the edits and
    // reading it again would change it.
    ExpectRect(MarginsToRect(kPage, edits), c.cut, "the texts give the cut again");
  }
}

TEST(EdgeClipGeometry, SlidersAndImagePixelsConvertBothWays) {
  const RECT area{20, 0, 320, 200};  // the page shown at 0.1
  // The area starts at x = 20, so left 200 becomes 20 + 20 = 40 and right 2900 becomes 20 + 290 =
  // 310. The vertical offset is 0, which gives 5 and 195.
  ExpectRect(MarginsToSliderRect(kPage, LeftMarginFields(u"2800", u"100", u"50", u"50"), area, 0.1f), {40, 5, 310, 195},
             "margins on the sliders");
  ExpectRect(SliderRectToImageRect({40, 5, 310, 195}, area, kPage, 0.1f), {200, 50, 2900, 1950}, "sliders in pixels");
  ExpectRect(SliderRectToImageRect({40, 5, 310, 195}, area, kPage, 0.0f), kPage, "scale 0 gives the page");
  // A page of 3001 x 2001 does not divide evenly by the scale: 300 slider pixels / 0.1 is 3000,
  // one column short. Sliders at the full area therefore give the page itself.
  ExpectRect(SliderRectToImageRect(area, area, {0, 0, 3001, 2001}, 0.1f), {0, 0, 3001, 2001},
             "the whole area gives the page without rounding");
  // Which empty rectangle comes back is left open; the test only demands that it has no width or
  // no height.
  const RECT nothing = MarginsToSliderRect(kPage, LeftMarginFields(u"1000", u"2500", u"0", u"0"), area, 0.1f);
  EXPECT_TRUE(nothing.right <= nothing.left || nothing.bottom <= nothing.top) << "margins leaving nothing";
}

TEST(EdgeClipGeometry, SizeTextShowsOneByOneForNothing) {
  EXPECT_EQ(Narrow(CutSizeText({200, 50, 2900, 1950})), "2700*1900");
  EXPECT_EQ(Narrow(CutSizeText({0, 0, 0, 0})), "1*1");
  // A height alone is not enough: a cut with zero width also reads "1*1", not "0*50".
  EXPECT_EQ(Narrow(CutSizeText({100, 0, 100, 50})), "1*1");
}

TEST(EdgeClipGeometry, PagesPairByStemWithTheLeftLetterOnTheLeft) {
  struct Case {
    const char* what;
    std::vector<std::u16string> files;
    std::vector<std::pair<int, int>> expected;  // left, right indexes
  };
  // The folder plays no part, so /p/aL.jpg pairs with /q/aR.jpg. A page already paired can be used
  // again: aL meets both aR files. Titles that are just "L" and "R" have an empty stem in common
  // and pair too.
  const Case cases[] = {
      {"aL, aR, bL: one pair, bL left out", {u"/p/aL.jpg", u"/p/aR.jpg", u"/p/bL.jpg"}, {{0, 1}}},
      {"aR before aL", {u"/p/aR.jpg", u"/p/aL.jpg"}, {{1, 0}}},
      {"two aL make no pair", {u"/p/aL.jpg", u"/q/aL.jpg"}, {}},
      {"the waiting page pairs again", {u"/p/aL.jpg", u"/p/aR.jpg", u"/q/aR.jpg"}, {{0, 1}, {0, 2}}},
      {"titles without a letter are ignored", {u"/p/a.jpg", u"/p/aX.jpg", u"/p/L.jpg", u"/p/R.jpg"}, {{2, 3}}},
  };
  for (const Case& c : cases) {
    std::vector<int> ticked;
    // Every file is ticked in list order, so a position in files is also the page index expected
    // in the pairs.
    for (int i = 0; i < static_cast<int>(c.files.size()); ++i) ticked.push_back(i);
    const std::vector<BookPage> pairs = PairBookPages(ticked, [&](int index) { return c.files[index]; });
    // Fatal, because the loop below indexes both lists by the same i.
    ASSERT_EQ(pairs.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      EXPECT_EQ(pairs[i].left, c.expected[i].first) << c.what;
      EXPECT_EQ(pairs[i].right, c.expected[i].second) << c.what;
      EXPECT_EQ(pairs[i].leftPath, c.files[pairs[i].left]) << c.what;
      EXPECT_EQ(pairs[i].rightPath, c.files[pairs[i].right]) << c.what;
    }
  }
}

TEST(EdgeClipGeometry, OneDisplayScaleFitsEveryPage) {
  const SIZE panel{600, 800};
  EXPECT_FLOAT_EQ(CommonDisplayScale({{500, 700}, {600, 800}}, panel), 1.0f) << "pages that fit keep full size";
  // The 3000 x 2000 page needs 600 / 3000 = 0.2 for its width, and 1200 x 3200 needs 800 / 3200 =
  // 0.25 for its height. The smaller value is used for all pages, so the two sides of a book are
  // shown at one scale.
  EXPECT_FLOAT_EQ(CommonDisplayScale({{500, 700}, {3000, 2000}, {1200, 3200}}, panel), 0.2f)
      << "the largest reduction serves all";
  EXPECT_FLOAT_EQ(CommonDisplayScale({{0, 0}}, panel), 1.0f) << "an unknown size changes nothing";
}

TEST(EdgeClipGeometry, PreviewsMeetAtTheSpineCentredVertically) {
  // The last two values are width and height, not right and bottom. The left preview ends at the
  // panel's right edge, 10 + 600 = 610, and the right one starts at its own panel's left edge, 10.
  // The vertical centre is 40 + 801 / 2 = 440 in whole numbers, with 201 / 2 = 100 on either side,
  // so rows 340 to 540.
  const RECT panel{10, 40, 600, 801};  // left, top, width, height
  ExpectRect(LeftPreviewPlace(panel, {300, 201}), {310, 340, 610, 540}, "left preview");
  ExpectRect(RightPreviewPlace(panel, {300, 201}), {10, 340, 310, 540}, "right preview");
}

}  // namespace
