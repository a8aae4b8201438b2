// Burned-in watermarks.
#include "batch/watermark_burn_in.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

#include <opencv2/imgproc.hpp>
#include <win/text.h>

#include "batch/page_rewrite.h"
#include "foundation/image_files.h"
#include "foundation/image_operations.h"
#include "foundation/logger.h"
#include "foundation/picture_files.h"

// These three globals are only defined here; the burn-in does not read them. Each item carries its
// own copy of the settings, so a pool thread works from the item alone. BatchWaterMarkCallBack
// checks the file, reads the picture if one is needed and lets RewritePagePictures call back with
// the decoded page, which BurnWatermarkInto passes to burn_text or burn_picture.
WatermarkSettings g_editWatermark;
WatermarkSettings g_batchWatermark;
std::vector<__Process_Date*> g_batchWatermarkItems;

namespace {

constexpr int kWhiteKey = 239;  // picture pixels above this in every channel show the page

// Cuts toward zero, so 2.9 becomes 2. Box edges and sizes go through it, and tests that predict a
// box must round the same way.
int truncated(double value) { return static_cast<int>(value); }

std::u16string cut(const std::u16string& text) { return text.substr(0, std::min(text.size(), kWatermarkTextLimit)); }

// Red sits in the low byte and OpenCV wants blue first: 0x000000FF becomes (0, 0, 255).
cv::Scalar bgr_of(int colorref) { return cv::Scalar((colorref >> 16) & 0xFF, (colorref >> 8) & 0xFF, colorref & 0xFF); }

bool alignment_known(int value) { return value >= 0 && value <= 2; }

// The picture box on the page: the preview's box divided by its scale, or the fractions of the
// page when that box would reach past the page.
cv::Rect picture_region(const __Process_Date& item, int W, int H) {
  // A scale of 0, the default of an item, means there is no usable preview box, and the fractions
  // are used. Otherwise a box edge at 200 with a scale of 0.5 lies at page pixel 400.
  const float s = item.previewScale;
  if (s > 0) {
    const cv::Rect box(truncated(item.pictureBox.left / s), truncated(item.pictureBox.top / s),
                       truncated(item.pictureBox.width / s), truncated(item.pictureBox.height / s));
    if (box.x + box.width <= W && box.y + box.height <= H) return box;
  }
  return {truncated(W * item.relative.left), truncated(H * item.relative.top), truncated(W * item.relative.width),
          truncated(H * item.relative.height)};
}

// Returns false before touching the page when the region is smaller than a pixel or lies wholly
// off the page.
bool burn_picture(cv::Mat& page, const cv::Mat& picture, const __Process_Date& item) {
  const cv::Rect region = picture_region(item, page.cols, page.rows);
  if (region.width < 1 || region.height < 1) return false;
  cv::Mat mark;
  cv::resize(picture, mark, region.size());
  cv::Point origin = region.tl();
  const int code = item.watermark.picturePosition;
  // Codes 0 to 8 replace the corner of the box with a cell computed for this page, so only the
  // size of the region counts; other codes keep the corner.
  if (code >= 0 && code <= 8) {
    const POINT cell = WatermarkCellPoint(code, page.cols, page.rows, region.width, region.height, 0, 0);
    origin = {cell.x, cell.y};
  }
  // Only the part of the box on the page is drawn.
  const cv::Rect on_page = cv::Rect(origin, mark.size()) & cv::Rect(0, 0, page.cols, page.rows);
  if (on_page.empty()) return false;
  // A view, not a copy: the blend at the end writes straight into the page.
  cv::Mat background = page(on_page);
  // Moves the visible part into the picture's own coordinates. With an origin of (-10, 5) the
  // visible part starts at (0, 5), which is (10, 0) in the picture.
  cv::Mat keyed = mark(on_page - origin).clone();
  cv::Mat white;
  cv::inRange(keyed, cv::Scalar::all(kWhiteKey + 1), cv::Scalar::all(255), white);
  // Near-white pixels take the page's value, so blending them with the page gives the page back at
  // whatever transparency.
  background.copyTo(keyed, white);
  // The weight of the page: a transparency of 25 mixes 0.25 of the page with 0.75 of the picture.
  const double a = item.watermark.transparency / 100.0;
  cv::addWeighted(background, a, keyed, 1.0 - a, 0.0, background);
  return true;
}

bool burn_text(cv::Mat& page, const WatermarkSettings& watermark) {
  const int units = WatermarkTextUnits(watermark.text);
  if (units == 0) return false;
  const int W = page.cols;
  const int H = page.rows;
  const int S = WatermarkFontSize(watermark, W);
  // One text unit is half the font size wide, so 8 units at size 75 take 300 pixels.
  const int tw = units * S / 2;
  const int th = S;
  const float opacity = (100 - watermark.transparency) / 100.0f;
  const std::string text = win::utf16_to_utf8(watermark.text);
  const std::string face = win::utf16_to_utf8(watermark.fontName);
  const cv::Scalar colour = bgr_of(watermark.textColor);
  const bool known = alignment_known(watermark.alignHor) && alignment_known(watermark.alignVer);
  if (watermark.textAngle < 1) {
    // An alignment outside 0 to 2 in either direction centres the text both ways.
    const cv::Point origin = known ? HorizontalTextPoint(W, H, tw, th, watermark.alignHor, watermark.alignVer)
                                   : cv::Point(W / 2 - tw / 2, H / 2 - th / 2);
    PutTextToMat(page, text, origin, colour, S, face, false, false, opacity);
    return true;
  }
  cv::Mat turned;
  // Text is only drawn level, so the page is turned the other way first, written on and then
  // turned back, which leaves the text slanted and the page upright.
  RotateMatByAngle(page, turned, -watermark.textAngle, true);
  const int D = turned.cols;
  const cv::Point origin = TurnedTextPoint(W, H, D, D, tw, th, watermark.alignHor, watermark.alignVer);
  PutTextToMat(turned, text, origin, colour, S, face, false, false, opacity);
  cv::Mat back;
  RotateMatByAngle(turned, back, watermark.textAngle, false);
  // The canvas is taken as a square of side D with the page in its middle: for 400 by 300 in 500,
  // the cut starts at (50, 100). This points page at new memory, so the buffer it had before is
  // not written.
  page = back(cv::Rect((D - W) / 2, (D - H) / 2, W, H));
  return true;
}

}  // namespace

__Process_Date MakeWatermarkItem(const std::u16string& pagePath, int pageIndex, const WatermarkSettings& watermark,
                                 const WatermarkPlacement& pictureBox, float previewScale,
                                 const WatermarkFractions& relative) {
  __Process_Date item;
  item.pagePath = pagePath;
  item.pageIndex = pageIndex;
  item.pictureBox = pictureBox;
  item.watermark = watermark;
  item.watermark.text = cut(watermark.text);
  item.watermark.fontName = cut(watermark.fontName);
  item.previewScale = previewScale;
  item.relative = relative;
  return item;
}

// A size of 0 means fitting the width: 400 pixels and 8 units give 75, which fills three quarters
// of the page. The result is at least 1, also for a negative size or an empty text, where the
// division is avoided.
int WatermarkFontSize(const WatermarkSettings& watermark, int width) {
  if (watermark.fontSize != 0) return std::max(1, watermark.fontSize);
  const int units = WatermarkTextUnits(watermark.text);
  return units == 0 ? 1 : std::max(1, truncated(width * 1.5 / units));
}

bool BurnWatermarkInto(cv::Mat& page, const cv::Mat& picture, const __Process_Date& item) {
  if (item.watermark.kind == kWatermarkText) return burn_text(page, item.watermark);
  return burn_picture(page, picture, item);
}

std::optional<cv::Mat> BurnWatermark(const cv::Mat& page, const cv::Mat& picture, const __Process_Date& item) {
  cv::Mat marked = page.clone();
  if (!BurnWatermarkInto(marked, picture, item)) return std::nullopt;
  return marked;
}

void BatchWaterMarkCallBack(__Process_Date* item, const std::atomic<bool>& stop) {
  // The flag is read only here, so a page that has begun is finished and a stop never cuts a
  // rewrite short.
  if (stop.load()) {
    item->outcome = __Process_Date::kStopped;
    return;
  }
  // Failure is set first, so each early return and a caught exception leave the item failed; only
  // the last statement of the try block marks it done.
  item->outcome = __Process_Date::kFailed;
  item->problem = FileProblem::kNotProcessed;
  try {
    const std::filesystem::path page_path(item->pagePath);
    item->problem = JpegFileProblem(page_path);
    if (item->problem != FileProblem::kNone) {
      g_logger.LogError("[%s--%d]File [%s] is not JPG File", "CWatermarkWindow::BatchWaterMarkCallBack", __LINE__,
                        page_path.c_str());
      return;
    }
    cv::Mat picture;
    if (item->watermark.kind != kWatermarkText) {
      picture = ReadColourPicture(std::filesystem::path(item->watermark.picturePath));
      // The file check above left the problem at none, so it is set back before the picture can
      // turn out unreadable.
      item->problem = FileProblem::kNotProcessed;
      if (picture.empty()) return;
    }
    // A watermark that leaves the page as it is writes nothing.
    bool burnt = true;
    item->problem = RewritePagePictures(
        IMG_INDEX_PATH{item->pagePath, item->pageIndex},
        [&](const cv::Mat& page) -> std::optional<cv::Mat> {
          cv::Mat marked = page.clone();
          burnt = BurnWatermarkInto(marked, picture, *item);
          if (!burnt) return std::nullopt;
          return marked;
        },
        PictureWrite{});
    // Drawing nothing is not a failure, so the problem reported for the declined rewrite is
    // cleared. If the function was never called, burnt is still true and the real problem stays.
    if (!burnt) item->problem = FileProblem::kNone;
    if (item->problem != FileProblem::kNone) return;
    item->outcome = __Process_Date::kDone;
  } catch (const std::exception& error) {
    g_logger.LogError("[%s--%d]Watermark failed---ErrMsg = %s", "CWatermarkWindow::BatchWaterMarkCallBack", __LINE__,
                      error.what());
  }
}
