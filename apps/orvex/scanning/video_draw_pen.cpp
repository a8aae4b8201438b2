// Pen codes and conversions of the live-video drawing tools.
#include "video_draw_pen.h"

#include <cmath>

PenStyle PenStyleOf(int shape, int lineType) {
  const int shapeByte = shape & 0xFF;
  const int lineTypeByte = shapeByte == kShapeMove ? kFirstLineType : lineType & 0xFF;
  const int kept = (shapeByte + lineTypeByte - kFirstLineType) & 0xFF;
  // The text tool keeps the layer in its move mode by line type; the window's edit box takes the text.
  const int sent = shapeByte == kShapeText ? (lineTypeByte - kFirstLineType) & 0xFF : kept;
  return PenStyle{sent, kept};
}

int LineTypeOfItem(int item) { return item == 0 ? 4 : item == 1 ? 5 : 6; }

QString LineTypeImage(int lineType) {
  const int top = lineType == 4 ? 20 : lineType == 5 ? 40 : 60;
  return QStringLiteral("file='../comb_bak140.png' source='0,%1,139,%2'").arg(top).arg(top + 20);
}

int ThicknessOfSlider(int value) { return value / 5 + 1; }

int PenColourOfSwatch(DWORD argb) {
  return static_cast<int>(((argb & 0xFF) << 16) | (argb & 0xFF00) | ((argb >> 16) & 0xFF));
}

DWORD SwatchColourOfPen(int colour) {
  const DWORD c = static_cast<DWORD>(colour);
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

QString ColourTextOfPen(int colour) {
  return QString::asprintf("0xFF%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

bool IsCurveStep(POINT previous, POINT current) {
  const float dx = float(current.x - previous.x);
  const float dy = float(current.y - previous.y);
  return std::sqrt(dx * dx + dy * dy) > 2.0f;
}
