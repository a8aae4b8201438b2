// Watermark placement and the watermarked preview pages.
#include "imageviews/watermark_preview.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include <win/text.h>

#include "image_operations.h"

namespace {

// Works out where a watermark goes on a scaled page and draws it into a new image, leaving the
// input as it was. For text, the box is estimated from the unit count and font size, the alignment
// gives its corner, and a positive angle is reached by drawing on a counter-rotated canvas that is
// turned back and cropped. For a picture, the position code gives the corner; the picture is
// resized, optionally turned and placed again, then clipped to the page and blended. Nothing is
// kept between calls.
constexpr int kWhiteKey = 240;
constexpr int kPictureTurn = 45;
constexpr double kTurn = 0.7072;  // cos 45 degrees as the placement table has it

// Red is the low byte of the setting, while OpenCV wants blue first: 0x000000FF becomes Scalar(0,
// 0, 255).
cv::Scalar bgr_of(int colorref) { return cv::Scalar((colorref >> 16) & 0xFF, (colorref >> 8) & 0xFF, colorref & 0xFF); }

int truncated(double value) { return static_cast<int>(value); }

// The region of the page, in the picture's coordinates as well, that the box at origin covers.
struct Overlap {
  cv::Rect on_page;
  cv::Rect on_picture;
};

// on_picture is on_page shifted by -origin: a 50 x 30 box at (-10, 20) on a 100 x 100 page gives
// (0, 20, 40, 30) and (10, 0, 40, 30).
Overlap overlap(cv::Size page, cv::Point origin, cv::Size box) {
  const cv::Rect on_page = cv::Rect(origin, box) & cv::Rect(cv::Point(0, 0), page);
  return {on_page, on_page - origin};
}

}  // namespace

POINT WatermarkCellPoint(int code, int areaW, int areaH, int w, int h, int freeX, int freeY) {
  // Negative when the box is wider than the area: width 130 in 100 gives -15.
  const int mid_x = (areaW - w) / 2;
  const int mid_y = (areaH - h) / 2;
  switch (code) {
    case 9: return {freeX, freeY};
    case 1: return {mid_x, 0};
    case 2: return {areaW - w, 0};
    case 3: return {0, mid_y};
    case 4: return {mid_x, mid_y};
    case 5: return {areaW - w, mid_y};
    case 6: return {0, areaH - h};
    case 7: return {mid_x, areaH - h};
    case 8: return {areaW - w, areaH - h};
    default: return {0, 0};
  }
}

int WatermarkTextUnits(const std::u16string& text) {
  int units = 0;
  for (const char16_t unit : text) units += unit > 0xFF ? 2 : 1;
  return units;
}

cv::Point HorizontalTextPoint(int W, int H, int bw, int bh, int alignHor, int alignVer) {
  // The centre is the starting value, so an alignment other than 0 or 2 keeps it. With W = 1000
  // and bw = 200, x is 25, 400 or 750.
  cv::Point point(W / 2 - bw / 2, H / 2 - bh / 2);
  if (alignHor == 0) point.x = truncated(W * 0.025);
  if (alignHor == 2) point.x = truncated(W * 0.95) - bw;
  if (alignVer == 0) point.y = truncated(bh * 0.025);
  if (alignVer == 2) point.y = truncated(H * (alignHor == 2 ? 0.957 : 0.975)) - bh;
  return point;
}

cv::Point TurnedTextPoint(int W, int H, int Rc, int Rr, int bw, int bh, int alignHor, int alignVer) {
  const double k = kTurn;
  // A box turned by 45 degrees spans (bw + bh) * k, and this is half of what remains. H = 1000, bw
  // = 300, bh = 100 gives 358.56.
  const double across_h = (H - (bw + bh) * k) * 0.5;
  const double across_w = (W - (bw + bh) * k) * 0.5;
  const cv::Point centre(Rc / 2 - bw / 2, Rr / 2 - bh / 2);
  // Checked before the two values are combined below, where alignHor 1 with alignVer -1 would
  // otherwise pass for 2, left bottom.
  if (alignHor < 0 || alignHor > 2 || alignVer < 0 || alignVer > 2) return centre;
  double x = centre.x;
  double y = centre.y;
  switch (alignHor * 3 + alignVer) {
    case 0:  // left, top
      x = (H - bw * 0.5 * 1.414) * k;
      y = bw / 2;
      break;
    case 1:  // left, middle
      x = (across_h + bh * k) * k;
      y = (across_h + bw * k) * k;
      break;
    case 2:  // left, bottom
      x = bh * k;
      y = H * k - bh * 0.5;
      break;
    case 3:  // centre, top
      x = Rc - (across_w + bh * k) * k - bw;
      y = (across_w + bw * k) * k;
      break;
    case 4:  // centre, middle
      x = Rr / 2 - bw / 2;
      y = Rr / 2 - bh / 2;
      break;
    case 5:  // centre, bottom
      x = (across_w + bh * k) * k;
      y = Rr - (across_w + bw * k) * k - bh;
      break;
    case 6:  // right, top
      x = Rc - bh * 0.5 - bw;
      y = (W - bh * k) * k;
      break;
    case 7:  // right, middle: 0.702 as the burned-in watermark has it
      x = Rc - across_h * k - bh * 0.5 - bw;
      y = Rr - (across_h + bw * k) * 0.702 - bh;
      break;
    case 8:  // right, bottom
      x = Rc - (H - bw * k) * k - bw;
      y = Rr - bw * 0.5 - bh;
      break;
    default: break;
  }
  return {truncated(x), truncated(y)};
}

cv::Mat DrawTextWatermark(const cv::Mat& scaled, float scale, const WatermarkSettings& settings) {
  const int n = WatermarkTextUnits(settings.text);
  // The n == 0 test also keeps the division by n below from dividing by zero.
  if (scaled.empty() || n == 0) return scaled.clone();
  const int W = scaled.cols;
  const int H = scaled.rows;
  const float opacity = (100 - settings.transparency) / 100.0f;
  const cv::Scalar colour = bgr_of(settings.textColor);
  // Size 0 makes the text about three quarters of the page wide: W = 800 and n = 10 give 120, so
  // bw is 600. Otherwise size 40 at scale 0.25 gives 10.
  const int fs =
      std::max(1, settings.fontSize == 0 ? truncated(W * 1.5 / n) : truncated((settings.fontSize + 0.5) * scale));
  const std::string text = win::utf16_to_utf8(settings.text);
  const std::string face = win::utf16_to_utf8(settings.fontName);
  const int bw = n * fs / 2;
  const int bh = fs;
  if (settings.textAngle <= 0) {
    cv::Mat canvas = scaled.clone();
    const cv::Point point = HorizontalTextPoint(W, H, bw, bh, settings.alignHor, settings.alignVer);
    PutTextToMat(canvas, text, point, colour, fs, face, false, false, opacity);
    return canvas;
  }
  cv::Mat turned;
  // The page is turned the opposite way, the text drawn level on it, and the whole turned back,
  // which leaves the page upright and the text slanted.
  RotateMatByAngle(scaled, turned, -settings.textAngle, true);
  const cv::Point point = TurnedTextPoint(W, H, turned.cols, turned.rows, bw, bh, settings.alignHor, settings.alignVer);
  PutTextToMat(turned, text, point, colour, fs, face, false, false, opacity);
  cv::Mat back;
  RotateMatByAngle(turned, back, settings.textAngle, true);
  // Cuts the page out of the middle: a 1400 x 1300 result for an 800 x 600 page starts at (300,
  // 350).
  const cv::Rect page((back.cols - W) / 2, (back.rows - H) / 2, W, H);
  return back(page & cv::Rect(0, 0, back.cols, back.rows)).clone();
}

cv::Mat DrawPictureWatermark(const cv::Mat& scaled, const cv::Mat& picture, const WatermarkSettings& settings,
                             WatermarkPlacement box, const std::optional<WatermarkFractions>& fractions) {
  if (picture.empty() || scaled.empty()) return scaled.clone();
  const int W = scaled.cols;
  const int H = scaled.rows;
  const int code = settings.picturePosition;
  POINT at = WatermarkCellPoint(code, W, H, box.width, box.height, box.left, box.top);
  int w = box.width;
  int h = box.height;
  // Only the right and bottom edges are tested. The fractions then replace both corner and size,
  // whatever the position code.
  if ((at.x + w > W || at.y + h > H) && fractions) {
    at = {truncated(W * fractions->left), truncated(H * fractions->top)};
    w = truncated(W * fractions->width);
    h = truncated(H * fractions->height);
  }
  // cv::resize throws on an empty target size, which truncating a small fraction can produce.
  if (w < 1 || h < 1) return scaled.clone();
  cv::Mat mark;
  cv::resize(picture, mark, cv::Size(w, h), 0, 0, cv::INTER_AREA);
  if (settings.pictureRotation > 0) {
    cv::Mat turned;
    RotateMatByAngle(mark, turned, kPictureTurn, true);
    mark = turned;
    // Placed again because turning changes the size; passing the current corner as the free point
    // keeps it for code 9.
    at = WatermarkCellPoint(code, W, H, mark.cols, mark.rows, at.x, at.y);
  }
  cv::Mat page = scaled.clone();
  // The blend is defined only where the box covers the page.
  const Overlap part = overlap(page.size(), cv::Point(at.x, at.y), mark.size());
  if (part.on_page.empty()) return page;
  // A view that shares the page's pixels, so the final copyTo writes into page itself.
  cv::Mat background = page(part.on_page);
  cv::Mat keyed = mark(part.on_picture).clone();
  cv::Mat white;
  cv::inRange(keyed, cv::Scalar(kWhiteKey, kWhiteKey, kWhiteKey), cv::Scalar(255, 255, 255), white);
  // Near-white pixels take the page's own values, and blending a value with itself leaves it
  // unchanged at any transparency.
  background.copyTo(keyed, white);
  const double t = settings.transparency / 100.0;
  cv::Mat blend;
  // Both inputs must have the same type. Transparency 25 over page value 100 and picture value 200
  // gives 175.
  cv::addWeighted(background, t, keyed, 1.0 - t, 0.0, blend);
  blend.copyTo(background);
  return page;
}
