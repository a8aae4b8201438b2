// The pen of the live-video drawing tools: settings, the codes sent to the drawing layer, and the
// conversions between controls and pen values.
#pragma once

#include <win/types.h>

#include <QString>

struct VIDEO_DRAW_SETTINGS {
  char16_t colourText[256];
  int colour;  // COLORREF: red in the low byte
  int thickness;
  int lineType;  // 4, 5 or 6
  int shape;
};

// Tool codes of the drawing tools.
inline constexpr int kShapeMove = 0;
inline constexpr int kShapeCurve = 1;
inline constexpr int kShapeLine = 4;
inline constexpr int kShapeRectangle = 10;
inline constexpr int kShapeOval = 16;
inline constexpr int kShapeTriangle = 22;
inline constexpr int kShapeText = 25;
inline constexpr int kShapeEraser = 26;
inline constexpr int kShapeLaser = -1;
inline constexpr int kFirstLineType = 4;

// What the preview control sends for a pen: the drawing style, and the style code it keeps (the
// shape, line type and codes taken as bytes).
struct PenStyle {
  int sent;
  int kept;
};
PenStyle PenStyleOf(int shape, int lineType);

// Combo "Video_DrawLineType": item 0 is line type 4, item 1 is 5, any other 6.
int LineTypeOfItem(int item);
// The combo's normal image for a line type.
QString LineTypeImage(int lineType);
// "Line_width_slider" 1..100 gives 1..21.
int ThicknessOfSlider(int value);
// A swatch's ARGB background as a pen COLORREF, and back with full alpha.
int PenColourOfSwatch(DWORD argb);
DWORD SwatchColourOfPen(int colour);
// "0xFF%02x%02x%02x" of red, green and blue.
QString ColourTextOfPen(int colour);
// The curve sampler forwards a point only when the cursor moved more than 2 pixels since the
// previous tick.
bool IsCurveStep(POINT previous, POINT current);
