// The watermark preview's pictures: the placement rules of the picture and the text, and the
// page with a picture or text watermark drawn at preview scale.
#pragma once

#include <win/types.h>

#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "imageviews/watermark_settings.h"

// Where the watermark picture sits on the scaled page (scaled-image pixels); the batch watermark
// window copies the whole record from the editor's preview.
struct WatermarkPlacement {
  BYTE fixed = 0;  // set by an owner: the picture keeps its box when a new picture is loaded
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
};
static_assert(sizeof(WatermarkPlacement) == 20);

// The picture box as fractions of the page, kept by the batch watermark window.
struct WatermarkFractions {
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;
};

// Top-left of a w x h box in an area by position code (0..8 the 3 x 3 cells, 9 the free point,
// others the origin); halves truncate toward zero.
POINT WatermarkCellPoint(int code, int areaW, int areaH, int w, int h, int freeX, int freeY);

// UTF-16 units of the text, each unit above 0xFF counted twice (a wide glyph is two narrow ones).
int WatermarkTextUnits(const std::u16string& text);

// Top-left of a horizontal text box bw x bh on a W x H page by alignment. The bottom-right cell
// uses 0.957 of the height where the others use 0.975: the burned-in watermark places its text
// with the same numbers.
cv::Point HorizontalTextPoint(int W, int H, int bw, int bh, int alignHor, int alignVer);

// Top-left of the text box on the page turned back by the text angle (an Rc x Rr canvas from a
// W x H page), by alignment.
cv::Point TurnedTextPoint(int W, int H, int Rc, int Rr, int bw, int bh, int alignHor, int alignVer);

// The scaled page with the text watermark of settings (font size in page pixels, scale the
// preview's). An empty text draws nothing.
cv::Mat DrawTextWatermark(const cv::Mat& scaled, float scale, const WatermarkSettings& settings);

// The scaled page with the picture blended into its box: near-white picture pixels (all three
// channels at least 240) show the page, the rest is blended by the transparency. The box is
// placed by the position code; a box leaving the page is taken from fractions when given; a
// rotation above 0 turns the picture by 45 degrees. Only the part inside the page is drawn.
cv::Mat DrawPictureWatermark(const cv::Mat& scaled, const cv::Mat& picture, const WatermarkSettings& settings,
                             WatermarkPlacement box, const std::optional<WatermarkFractions>& fractions);
