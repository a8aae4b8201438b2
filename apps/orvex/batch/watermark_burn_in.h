// The burned-in watermark: the two program-wide watermark records, the per-page work item of a
// batch and the burn-in of one page.
#pragma once

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "foundation/file_problems.h"
#include "imageviews/watermark_preview.h"
#include "imageviews/watermark_settings.h"

// The editor's working copy and the batch window's watermark; both live for the program run.
extern WatermarkSettings g_editWatermark;
extern WatermarkSettings g_batchWatermark;

// Text and face are kept to this many characters, as the editor's fields allow.
inline constexpr std::size_t kWatermarkTextLimit = 259;

// One page of a watermark run. The watermark is a copy of g_batchWatermark taken when the run
// starts; outcome is written by the pool thread before it posts the item's message.
struct __Process_Date {
  enum Outcome {
    kPending,
    kDone,
    kFailed,
    kStopped
  };
  std::u16string pagePath;
  int pageIndex = -1;
  WatermarkPlacement pictureBox;  // canvas pixels of the batch preview
  WatermarkSettings watermark;
  float previewScale = 0;  // canvas pixels per page pixel
  WatermarkFractions relative;
  Outcome outcome = kPending;
  FileProblem problem = FileProblem::kNotStarted;  // why a failed item failed
};

// The items of the running batch, handed to the pool.
extern std::vector<__Process_Date*> g_batchWatermarkItems;

// An item for page from the watermark and the preview's picture box, scale and fractions.
__Process_Date MakeWatermarkItem(const std::u16string& pagePath, int pageIndex, const WatermarkSettings& watermark,
                                 const WatermarkPlacement& pictureBox, float previewScale,
                                 const WatermarkFractions& relative);

// The page size a text of the item's watermark is drawn at on a page width pixels wide.
int WatermarkFontSize(const WatermarkSettings& watermark, int width);

// Draws the item's watermark on page (a turned text leaves page a view of a larger canvas);
// false, with page as it was, when it would leave the page as it is (an empty text, a picture box
// with no part on the page). picture is the decoded picture of a picture watermark (not empty).
bool BurnWatermarkInto(cv::Mat& page, const cv::Mat& picture, const __Process_Date& item);
// The page with the item's watermark on a copy, or nothing where BurnWatermarkInto draws nothing.
std::optional<cv::Mat> BurnWatermark(const cv::Mat& page, const cv::Mat& picture, const __Process_Date& item);

// The pool's step: the page rewritten in place through a temporary name with its resolution.
// Pages that are no whole JPEG, a picture that cannot be read and failed writes leave the page as
// it was and mark the item failed.
void BatchWaterMarkCallBack(__Process_Date* item, const std::atomic<bool>& stop);
