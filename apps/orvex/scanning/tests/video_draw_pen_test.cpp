// Pen codes and conversions of the live-video drawing tools.
#include "scanning/video_draw_pen.h"

#include <gtest/gtest.h>

namespace {

// Line types are 4 solid, 5 dashed and 6 dotted. The curve, line, rectangle, oval and triangle
// rows fit a first code per tool plus the line type less 4: a dotted curve is 1 + 2 = 3. Text is
// the tool whose two codes differ: dotted, it sends 2 and keeps 27.
TEST(PenStyle, ToolAndLineTypeGiveTheStyleSentAndKept) {
  struct Case {
    const char* tool;
    int shape;
    int lineType;
    int sent;
    int kept;
  };
  const Case cases[] = {
      {"move forces line type 4", kShapeMove, 6, 0, 0},
      {"curve solid", kShapeCurve, 4, 1, 1},
      {"curve dotted", kShapeCurve, 6, 3, 3},
      {"line dashed", kShapeLine, 5, 5, 5},
      {"rectangle", kShapeRectangle, 6, 12, 12},
      {"oval", kShapeOval, 4, 16, 16},
      {"triangle dashed", kShapeTriangle, 5, 23, 23},
      {"text solid sends the line type", kShapeText, 4, 0, 25},
      {"text dotted", kShapeText, 6, 2, 27},
      {"eraser", kShapeEraser, 4, 26, 26},
      {"laser as the byte 255", kShapeLaser, 4, 255, 255},
  };
  for (const Case& c : cases) {
    const PenStyle style = PenStyleOf(c.shape, c.lineType);
    EXPECT_EQ(style.sent, c.sent) << c.tool;
    EXPECT_EQ(style.kept, c.kept) << c.tool;
  }
}

TEST(PenControls, LineTypeThicknessAndColours) {
  EXPECT_EQ(LineTypeOfItem(0), 4);
  EXPECT_EQ(LineTypeOfItem(1), 5);
  EXPECT_EQ(LineTypeOfItem(2), 6);
  // No selection (-1) gives the same line type as the last item, not -1 + 4.
  EXPECT_EQ(LineTypeOfItem(-1), 6);
  // Each picture is a strip 20 high whose top is (line type - 3) * 20, so type 4 starts at 20.
  EXPECT_EQ(LineTypeImage(4), QStringLiteral("file='../comb_bak140.png' source='0,20,139,40'"));
  EXPECT_EQ(LineTypeImage(5), QStringLiteral("file='../comb_bak140.png' source='0,40,139,60'"));
  EXPECT_EQ(LineTypeImage(6), QStringLiteral("file='../comb_bak140.png' source='0,60,139,80'"));
  // The results fit value / 5 + 1 in whole numbers: 1 gives 1, 5 gives 2, 100 gives 21.
  EXPECT_EQ(ThicknessOfSlider(1), 1);
  EXPECT_EQ(ThicknessOfSlider(5), 2);
  EXPECT_EQ(ThicknessOfSlider(100), 21);
  // ARGB swatch to COLORREF: alpha dropped, red and blue swapped.
  EXPECT_EQ(PenColourOfSwatch(0xFF112233u), 0x332211);
  EXPECT_EQ(SwatchColourOfPen(0x332211), 0xFF112233u);
  // The text is compared by case: the alpha is written FF, the digits after it in lower case.
  EXPECT_EQ(ColourTextOfPen(0x0000FF), QStringLiteral("0xFFff0000"));
  EXPECT_EQ(ColourTextOfPen(0x332211), QStringLiteral("0xFF112233"));
}

TEST(CurveSampler, OnlyAMoveOfMoreThanTwoPixelsIsAStep) {
  EXPECT_FALSE(IsCurveStep({10, 10}, {10, 10}));
  // A distance of exactly 2 is not yet a step.
  EXPECT_FALSE(IsCurveStep({10, 10}, {12, 10}));
  EXPECT_FALSE(IsCurveStep({10, 10}, {11, 11}));  // 1.41
  EXPECT_TRUE(IsCurveStep({10, 10}, {12, 11}));   // 2.24
  // Three pixels to the left count as well, so the direction does not matter.
  EXPECT_TRUE(IsCurveStep({10, 10}, {7, 10}));
}

}  // namespace
