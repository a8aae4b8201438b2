// Standard size pages.
#include "batch/standard_size.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <filesystem>

#include <opencv2/imgproc.hpp>

#include "batch/page_rewrite.h"
#include "foundation/image_files.h"
#include "foundation/logger.h"
#include "foundation/program_globals.h"
#include "foundation/public_data.h"
#include "foundation/picture_files.h"

namespace {

// Long side x short side in millimetres, by the position of "Combo_Papertype".
constexpr std::array<SIZE, kPaperSizeCount> kPapers = {{
    {420, 297},
    {297, 210},
    {210, 148},
    {500, 353},
    {353, 250},
    {250, 176},
    {279, 216},
    {356, 216},
}};

constexpr double kMillimetresPerInch = 25.4;

// Start of the picture along one axis, given the free pixels there: 101 free pixels give 0 for
// alignment 0, 50 for 1 and 101 for any other value.
int Offset(int alignment, int free) {
  if (alignment == 0) return 0;
  return alignment == 1 ? free >> 1 : free;
}

}  // namespace

SIZE PaperSizeMm(int paperIndex, int pageStyle, SIZE current) {
  if (paperIndex < 0 || paperIndex >= kPaperSizeCount) return current;
  const SIZE paper = kPapers[static_cast<std::size_t>(paperIndex)];
  // The table holds landscape sizes, so style 0 swaps the sides: index 1 becomes 210 x 297.
  return pageStyle == 0 ? SIZE{paper.cy, paper.cx} : paper;
}

SIZE PagePixels(SIZE millimetres, int dpi) {
  // Dividing by a double keeps the fraction until the cast: 210 x 297 mm at 300 dpi is 2480 x 3507
  // pixels.
  return {static_cast<LONG>(millimetres.cx * dpi / kMillimetresPerInch),
          static_cast<LONG>(millimetres.cy * dpi / kMillimetresPerInch)};
}

cv::Mat StandardPage(const cv::Mat& image, const __ThreadParam& item) {
  // The colour value holds red in its low byte; the canvas is blue, green, red.
  const cv::Scalar background(static_cast<double>((item.background >> 16) & 0xFF),
                              static_cast<double>((item.background >> 8) & 0xFF),
                              static_cast<double>(item.background & 0xFF));
  // At least one pixel each way, since a matrix with a zero side would be empty and could take no
  // picture.
  cv::Mat page(std::max(1, item.pageHeight), std::max(1, item.pageWidth), CV_8UC3, background);
  if (image.empty()) return page;
  if (item.fitMode == 3) {
    cv::resize(image, page, page.size(), 0, 0, cv::INTER_AREA);
    return page;
  }
  if (item.fitMode != 1 && item.fitMode != 2) return page;
  // The smaller ratio makes both sides fit: a 4960 x 3508 picture on a 2480 x 3507 page has scale
  // 0.5 and becomes 2480 x 1754; centred, it starts at row 876.
  const float scale = std::min(static_cast<float>(page.cols) / image.cols, static_cast<float>(page.rows) / image.rows);
  cv::Size size(image.cols, image.rows);
  // Mode 1 reduces a picture too large for the page but never enlarges one; mode 2 scales either
  // way.
  if (item.fitMode == 2 || page.cols < image.cols || page.rows < image.rows) {
    size =
        cv::Size(std::max(1, static_cast<int>(image.cols * scale)), std::max(1, static_cast<int>(image.rows * scale)));
  }
  // Rounding in the float scale must not push the region past the page, because cv::Mat throws for
  // a region outside it.
  size.width = std::min(size.width, page.cols);
  size.height = std::min(size.height, page.rows);
  const cv::Rect region(Offset(item.alignHor, page.cols - size.width), Offset(item.alignVer, page.rows - size.height),
                        size.width, size.height);
  // placed shares the pixels of page, so resize fills the page itself. This needs a picture of the
  // page's type, 8 bits in three channels; for another type resize would allocate a new buffer and
  // leave the page blank.
  cv::Mat placed = page(region);
  cv::resize(image, placed, size, 0, 0, cv::INTER_AREA);
  return page;
}

void BatchStandardCallBack(__ThreadParam* item, const std::atomic<bool>& stop) {
  // Tested only on entry: a page already begun is carried through to its end.
  if (stop.load()) {
    item->outcome = __ThreadParam::kStopped;
    return;
  }
  // Failure is assumed first, so each early return and each exception leaves the item failed; only
  // the last step of the try block sets kDone.
  item->outcome = __ThreadParam::kFailed;
  item->problem = FileProblem::kNotProcessed;
  try {
    const std::filesystem::path source(item->source);
    item->problem = JpegFileProblem(source);
    if (item->problem != FileProblem::kNone) {
      g_logger.LogError("[%s--%d]File [%s] is not JPG File", "CStandardWindow::BatchStandardCallBack", __LINE__,
                        source.c_str());
      return;
    }
    int dpi = 0;
    if (!GetMyExifInfo(source, &dpi)) {
      g_logger.LogError("[%s--%d]GetMyExifInfo Failed", "CStandardWindow::BatchStandardCallBack", __LINE__);
    }
    if (dpi == 0) dpi = CPublicData::GetScanDpi(0, g_maxCaptureWidth, 0);
    // The chosen resolution wins over the file's own, and the scan resolution serves only a file
    // that gives none.
    if (item->targetDpi != 0) dpi = item->targetDpi;
    const IMG_INDEX_PATH page{item->source, item->pageIndex};
    if (!item->target.empty()) {
      const cv::Mat image = ReadColourPicture(source);
      if (image.empty()) return;
      const cv::Mat standard = StandardPage(image, *item);
      // Cleared so that WriteProblemOf does not judge an old error left by an earlier call.
      errno = 0;
      if (!WriteJpegReplacing(std::filesystem::path(item->target), standard, kDefaultJpegWriteQuality, dpi)) {
        item->problem = WriteProblemOf(errno);
        return;
      }
      item->problem = FileProblem::kNone;
    } else {
      cv::Size shown;
      item->problem = RewritePagePictures(
          page, [item](const cv::Mat& picture) { return std::optional<cv::Mat>(StandardPage(picture, *item)); },
          PictureWrite{kDefaultJpegWriteQuality, false, dpi}, &shown);
      if (item->problem != FileProblem::kNone) return;
      // Reached only after the rewrite succeeded, so a failed page keeps its recorded size.
      UpdatePageSize(page, shown.width, shown.height);
    }
    item->outcome = __ThreadParam::kDone;
  } catch (const std::exception& error) {
    g_logger.LogError("[%s--%d]Standard size failed---ErrMsg = %s", "CStandardWindow::BatchStandardCallBack", __LINE__,
                      error.what());
  }
}
