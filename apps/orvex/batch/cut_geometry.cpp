// The cut geometry of the pro-cut and edge-clipping windows.
#include "batch/cut_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// Carries a cut between three forms: four line texts, a rectangle in image pixels and a rectangle
// on a scaled preview. LinesToCutRect and CutRectToLines turn texts into a rectangle and back,
// while ImageRectToPreviewRect and PreviewRectToImageRect cross between image and preview.
// ControlRectToImageRect does the latter for a page's own band, going by its four margins. The
// functions share no state, and a rectangle without area comes back from IntersectRects as four
// zeros, so callers can test for it simply.
constexpr std::size_t kLineCount = 4;
constexpr char16_t kNoLine[] = u"--";

std::u16string NumberText(long value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

LONG Truncated(float value) { return static_cast<LONG>(value); }

}  // namespace

// Works on magnitudes and puts the sign back last, so halves round alike on both sides: 5 × 1 / 2
// gives (5 + 1) / 2 = 3, and -5 gives -3. A result of -1 can also be a genuine quotient, so it
// does not prove an error.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  const bool negative = (product < 0) != (denominator < 0);
  const std::int64_t magnitude = std::llabs(product);
  const std::int64_t divisor = std::llabs(static_cast<std::int64_t>(denominator));
  const std::int64_t result = (magnitude + divisor / 2) / divisor;
  if (result > std::numeric_limits<int>::max()) return -1;
  return static_cast<int>(negative ? -result : result);
}

int LineNumber(const std::u16string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    // Clamping after each digit keeps the next multiplication by ten far inside 64 bits, however
    // long the text is.
    value = std::min<long long>(value * 10 + (text[i] - u'0'), std::numeric_limits<int>::max());
  }
  // "--" ends here as 0: the first dash is taken as the sign and the second stops the digits.
  return static_cast<int>(negative ? -value : value);
}

RECT IntersectRects(const RECT& a, const RECT& b) {
  const RECT common{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
  // Right and bottom are exclusive, so rectangles that merely touch have no common part.
  if (common.left >= common.right || common.top >= common.bottom) return RECT{0, 0, 0, 0};
  return common;
}

bool RectsEqual(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT LinesToCutRect(const RECT& image, const std::vector<std::u16string>& lines, CutLineMode mode) {
  RECT cut{0, 0, 0, 0};
  if (lines.size() < kLineCount) return cut;
  const int up = LineNumber(lines[0]);
  const int down = LineNumber(lines[1]);
  const int left = LineNumber(lines[2]);
  const int right = LineNumber(lines[3]);
  if (mode == CutLineMode::kEdges) {
    return RECT{image.left + left, image.top + up, image.right - right, image.bottom - down};
  }
  // CutRectToLines halves the same way, so odd sizes survive the round trip: a width of 101 has
  // its centre at 50, and a cut at 90 is written as "40" and read back as 90.
  const LONG cx = (image.left + image.right) / 2;
  const LONG cy = (image.top + image.bottom) / 2;
  // The text itself is compared, since "--" would otherwise read as 0 and put the line on the
  // centre.
  cut.top = lines[0] == kNoLine ? 0 : cy - up;
  cut.bottom = lines[1] == kNoLine ? image.bottom - image.top : cy + down;
  cut.left = lines[2] == kNoLine ? 0 : cx - left;
  cut.right = lines[3] == kNoLine ? image.right - image.left : cx + right;
  return cut;
}

void CutRectToLines(const RECT& image, const RECT& cut, std::vector<std::u16string>& lines, CutLineMode mode) {
  if (lines.size() < kLineCount) return;
  if (mode == CutLineMode::kEdges) {
    lines[0] = NumberText(cut.top - image.top);
    lines[1] = NumberText(image.bottom - cut.bottom);
    lines[2] = NumberText(cut.left - image.left);
    lines[3] = NumberText(image.right - cut.right);
    return;
  }
  const LONG cx = (image.left + image.right) / 2;
  const LONG cy = (image.top + image.bottom) / 2;
  // A line on the image edge becomes "--"; one beyond the centre becomes a negative number, which
  // LineNumber reads back.
  lines[0] = cut.top == image.top ? kNoLine : NumberText(cy - cut.top);
  lines[1] = cut.bottom == image.bottom ? kNoLine : NumberText(cut.bottom - cy);
  lines[2] = cut.left == image.left ? kNoLine : NumberText(cx - cut.left);
  lines[3] = cut.right == image.right ? kNoLine : NumberText(cut.right - cx);
}

RECT ImageRectToPreviewRect(const RECT& image, const RECT& cut, const RECT& previewImage, float scale) {
  // Each side is measured from its own edge, so an uncut side lands exactly on the preview's edge
  // whatever the rounding. With scale 0.5, a left margin of 101 moves the left side in by 50.
  RECT result{previewImage.left + Truncated((cut.left - image.left) * scale),
              previewImage.top + Truncated((cut.top - image.top) * scale),
              previewImage.right - Truncated((image.right - cut.right) * scale),
              previewImage.bottom - Truncated((image.bottom - cut.bottom) * scale)};
  if (result.left > result.right) std::swap(result.left, result.right);
  if (result.top > result.bottom) std::swap(result.top, result.bottom);
  const bool inside = result.left >= previewImage.left && result.top >= previewImage.top &&
                      result.right <= previewImage.right && result.bottom <= previewImage.bottom;
  return inside ? result : RECT{0, 0, 0, 0};
}

RECT PreviewRectToImageRect(const RECT& slider, const RECT& previewImage, float scale, SIZE imageSize) {
  if (std::fabs(scale) < 0.000001f) return RECT{0, 0, 0, 0};
  const RECT whole{0, 0, imageSize.cx, imageSize.cy};
  // Tested before dividing, because truncation could lose pixels: an image 1001 wide shown 500
  // wide at 0.5 would come back as 1000.
  if (RectsEqual(slider, previewImage)) return whole;
  const RECT moved{
      Truncated((slider.left - previewImage.left) / scale), Truncated((slider.top - previewImage.top) / scale),
      Truncated((slider.right - previewImage.left) / scale), Truncated((slider.bottom - previewImage.top) / scale)};
  return IntersectRects(moved, whole);
}

RECT ControlRectToImageRect(const RECT& band, const RECT& preview, SIZE imageSize) {
  const RECT whole{0, 0, imageSize.cx, imageSize.cy};
  if (imageSize.cx <= 0 || imageSize.cy <= 0) return whole;
  const int margins[] = {static_cast<int>(band.left - preview.left), static_cast<int>(band.top - preview.top),
                         static_cast<int>(preview.right - band.right), static_cast<int>(preview.bottom - band.bottom)};
  const float scale = std::min(static_cast<float>(preview.right - preview.left) / imageSize.cx,
                               static_cast<float>(preview.bottom - preview.top) / imageSize.cy);
  // Dropping the fraction makes the margins slightly larger: at a scale of 0.3333 this is 33, and
  // a margin of 100 becomes 30303 and then 303 image pixels.
  const int hundredths = static_cast<int>(scale * 100);
  int image_margins[4];
  for (int i = 0; i < 4; ++i) {
    if (hundredths != 0) {
      image_margins[i] = MulDiv(MulDiv(margins[i], 10000, hundredths), 1, 100);
    } else {
      // A preview under 1 % of the image: the float scale, since the hundredths are 0.
      image_margins[i] = scale > 0 ? static_cast<int>(std::lround(margins[i] / scale)) : 0;
    }
  }
  // A band reaching outside the preview has negative margins and gives a rectangle outside the
  // image, so the caller has to intersect the result.
  return RECT{whole.left + image_margins[0], whole.top + image_margins[1], whole.right - image_margins[2],
              whole.bottom - image_margins[3]};
}
