// The cut geometry of the pro-cut and edge-clipping windows: four cut lines as texts, the cut
// rectangle they give on an image, and the mappings between image, preview and band.
#pragma once

#include <string>
#include <vector>

#include <win/types.h>

// The line texts' order: up, down, left, right.
enum class CutLineMode {
  kEdges,   // each number is its line's distance inward from its own image edge
  kCentre,  // each number is its line's distance from the image centre; "--" is no line
};

// Windows' MulDiv: number × numerator / denominator over 64 bits, rounded half away from zero;
// -1 for a zero denominator or a result outside int.
int MulDiv(int number, int numerator, int denominator);

// A line text as a decimal number: leading blanks and a sign, digits up to the first other
// character, 0 without any.
int LineNumber(const std::u16string& text);

// Both rectangles' common part; (0, 0, 0, 0) when they share nothing.
RECT IntersectRects(const RECT& a, const RECT& b);
bool RectsEqual(const RECT& a, const RECT& b);

// The cut rectangle the four lines give on image; (0, 0, 0, 0) with fewer than four lines. It may
// reach outside the image: callers intersect it.
RECT LinesToCutRect(const RECT& image, const std::vector<std::u16string>& lines, CutLineMode mode);
// The four line texts that give cut on image; lines stays as it is unless it holds four.
void CutRectToLines(const RECT& image, const RECT& cut, std::vector<std::u16string>& lines, CutLineMode mode);

// The cut rectangle on the preview: the preview image rectangle less the margins scaled by
// scale; (0, 0, 0, 0) when that leaves the preview image rectangle.
RECT ImageRectToPreviewRect(const RECT& image, const RECT& cut, const RECT& previewImage, float scale);
// A rectangle on the preview in image pixels, within the image of imageSize; the whole image when
// it is the preview image rectangle, (0, 0, 0, 0) for a scale of about 0.
RECT PreviewRectToImageRect(const RECT& slider, const RECT& previewImage, float scale, SIZE imageSize);
// A page's own band in image pixels: the band's margins inside the preview position, scaled to an
// image of imageSize with the scale rounded down to hundredths.
RECT ControlRectToImageRect(const RECT& band, const RECT& preview, SIZE imageSize);
