// The cut geometry by table: both line modes, the way back to texts, the preview mappings and a
// page's own band with the scale rounded down to hundredths.
#include "batch/cut_geometry.h"

#include <gtest/gtest.h>

#include <string>

#include "cut_test_support.h"

namespace {

using batch_test::ExpectRect;
using batch_test::ShowRect;

// The centre is (2000, 1500), from which the centre-mode lines below are measured.
const RECT kImage{0, 0, 4000, 3000};

TEST(CutGeometry, MulDivRoundsHalfAwayFromZeroOver64Bits) {
  struct Case {
    int number, numerator, denominator, expected;
  };
  // 50 * 10000 / 12 is 41666.67 and gives 41667; 2.5 gives 3 and -2.5 gives -3. The product 2^30 *
  // 4 does not fit 32 bits, yet divided by 8 the result does. A quotient too large for an int
  // gives -1, as does a zero denominator.
  const Case cases[] = {
      {50, 10000, 12, 41667},   {41667, 1, 100, 417}, {5, 1, 2, 3},        {-5, 1, 2, -3}, {7, 1, 2, 4},
      {1 << 30, 4, 8, 1 << 29}, {1, 1, 0, -1},        {1 << 30, 4, 1, -1}, {-9, 1, -2, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
        << c.number << " * " << c.numerator << " / " << c.denominator;
  }
}

// Leading blanks and a sign are accepted, and reading stops at the first character that is no
// digit. Text without digits counts as 0, so "--" and an empty text mean the same here.
TEST(CutGeometry, LineTextsReadAsDecimalNumbers) {
  struct Case {
    const char16_t* text;
    int expected;
  };
  for (const Case& c :
       {Case{u"100", 100}, Case{u"  -20", -20}, Case{u"+7px", 7}, Case{u"--", 0}, Case{u"", 0}, Case{u"12a3", 12}}) {
    EXPECT_EQ(LineNumber(c.text), c.expected);
  }
}

TEST(CutGeometry, LinesGiveTheCutRectangle) {
  struct Case {
    std::vector<std::u16string> lines;
    CutLineMode mode;
    RECT image;
    RECT expected;  // after intersecting with the image
    const char* what;
  };
  // The four lines are up, down, left and right. In centre mode 100, 200, 300, 400 gives top 1500
  // - 100, bottom 1500 + 200, left 2000 - 300 and right 2000 + 400. In edge mode left 2500 and
  // right 4000 - 2500 = 1500 cross, which leaves nothing.
  const Case cases[] = {
      {{u"100", u"100", u"100", u"100"}, CutLineMode::kEdges, kImage, {100, 100, 3900, 2900}, "edges 100"},
      {{u"--", u"--", u"--", u"--"}, CutLineMode::kCentre, kImage, kImage, "centre, no lines"},
      {{u"500", u"--", u"--", u"--"}, CutLineMode::kCentre, {0, 0, 4000, 3000}, {0, 1000, 4000, 3000}, "up 500"},
      {{u"2000", u"--", u"--", u"--"}, CutLineMode::kCentre, kImage, kImage, "up 2000 clipped to the top"},
      {{u"0", u"0", u"2500", u"2500"}, CutLineMode::kEdges, kImage, {0, 0, 0, 0}, "crossing lines"},
      {{u"100", u"200", u"300", u"400"}, CutLineMode::kCentre, kImage, {1700, 1400, 2400, 1700}, "centre"},
  };
  for (const Case& c : cases) {
    // The raw rectangle may reach past the image: up 2000 puts the top at -500, and only the
    // intersection brings it to 0.
    ExpectRect(IntersectRects(LinesToCutRect(c.image, c.lines, c.mode), c.image), c.expected, c.what);
  }
  ExpectRect(LinesToCutRect(kImage, {u"1", u"2", u"3"}, CutLineMode::kEdges), {0, 0, 0, 0}, "three lines");
}

TEST(CutGeometry, CutRectanglesGoBackToTheSameLines) {
  struct Case {
    RECT cut;
    CutLineMode mode;
    std::vector<std::u16string> expected;
  };
  // In centre mode a side lying on the image edge is written as "--", not as its distance. The cut
  // from 1000 down thus has one number, 500, and three dashes.
  const Case cases[] = {
      {{100, 100, 3900, 2900}, CutLineMode::kEdges, {u"100", u"100", u"100", u"100"}},
      {kImage, CutLineMode::kCentre, {u"--", u"--", u"--", u"--"}},
      {{0, 1000, 4000, 3000}, CutLineMode::kCentre, {u"500", u"--", u"--", u"--"}},
      {{1700, 1400, 2400, 1700}, CutLineMode::kCentre, {u"100", u"200", u"300", u"400"}},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> lines(4);
    CutRectToLines(kImage, c.cut, lines, c.mode);
    EXPECT_EQ(lines, c.expected);
    ExpectRect(IntersectRects(LinesToCutRect(kImage, lines, c.mode), kImage), c.cut, "round trip");
  }
  // Lines are written only into a list of four; a shorter one keeps its texts.
  std::vector<std::u16string> three = {u"a", u"b", u"c"};
  CutRectToLines(kImage, kImage, three, CutLineMode::kEdges);
  EXPECT_EQ(three, (std::vector<std::u16string>{u"a", u"b", u"c"}));
}

TEST(CutGeometry, PreviewMappings) {
  const RECT preview{20, 10, 520, 385};  // a 4000 x 3000 image at 0.125
  // Left and top round down, right and bottom round up: 20 + 12.5 gives 32 and 20 + 487.5 gives
  // 508. The preview rectangle thus covers the whole cut.
  ExpectRect(ImageRectToPreviewRect(kImage, {100, 100, 3900, 2900}, preview, 0.125f), {32, 22, 508, 373}, "to preview");
  ExpectRect(ImageRectToPreviewRect(kImage, {-800, 0, 4000, 3000}, preview, 0.125f), {0, 0, 0, 0}, "outside");
  ExpectRect(PreviewRectToImageRect(preview, preview, 0.125f, {4000, 3000}), kImage, "the whole preview");
  // That outward rounding is not undone on the way back: (32 - 20) / 0.125 is 96, not 100, and
  // (508 - 20) / 0.125 is 3904, not 3900.
  ExpectRect(PreviewRectToImageRect({32, 22, 508, 373}, preview, 0.125f, {4000, 3000}), {96, 96, 3904, 2904},
             "back to the image");
  ExpectRect(PreviewRectToImageRect({0, 0, 600, 400}, preview, 0.125f, {4000, 3000}), {0, 0, 4000, 3000}, "clipped");
  ExpectRect(PreviewRectToImageRect({32, 22, 508, 373}, preview, 0.0f, {4000, 3000}), {0, 0, 0, 0}, "no scale");
}

TEST(CutGeometry, AnAdjustedBandIsScaledByHundredths) {
  const RECT preview{100, 50, 600, 425};  // 500 x 375 showing 4000 x 3000: 0.125 becomes 0.12
  // The band starts 50 pixels into the preview, and 50 * 100 / 12 is 416.67, so 417; the exact
  // scale would give 400. The right side comes to 500 * 100 / 12 = 4167 and is clipped to 4000.
  ExpectRect(ControlRectToImageRect({150, 50, 600, 425}, preview, {4000, 3000}), {417, 0, 4000, 3000}, "417 not 400");
  ExpectRect(ControlRectToImageRect(preview, preview, {4000, 3000}), kImage, "the band on the preview");
  // A preview under 1 % of the image: no division by a zero hundredths.
  ExpectRect(ControlRectToImageRect({1, 0, 30, 20}, {0, 0, 30, 20}, {4000, 3000}), {150, 0, 4000, 3000}, "k = 0");
  ExpectRect(ControlRectToImageRect({0, 0, 0, 0}, {0, 0, 0, 0}, {4000, 3000}), kImage, "no preview");
}

}  // namespace
