// The preview's contrast, sharpness and stroke adjustments, of its own image and file to file.
#include <filesystem>
#include <stdexcept>
#include <opencv2/imgproc.hpp>

#include "image_files.h"
#include "imageviews/image_control_ex2.h"
#include "imageviews/image_edits.h"
#include "logger.h"
#include "replacing_write.h"
#include "foundation/picture_files.h"
#include "foundation/picture_writing.h"

namespace {

// Applies AdjustImageProperties either to the preview's own image or from one file to another,
// after this check has refused orders outside 1 to 3. The member version starts from m_source and
// updates that or the display; the batch version reads, adjusts and writes through a temporary
// file. Exceptions end in a log entry in both.
bool is_order(int order) { return order >= 1 && order <= 3; }

}  // namespace

void ImageControlEx2::ImgPropertyAdjust(int stroke, int contrast, int sharpen, int order, int commit) {
  if (!is_order(order) || m_source.empty()) return;
  try {
    cv::Mat result = AdjustImageProperties(m_source, stroke, contrast, sharpen, order);
    // Committing replaces the source, so later adjustments build on it. A trial with 0 changes the
    // display alone, which lets a moving slider start from the same source without adding up.
    if (commit == 1) {
      m_source = result;
    } else if (commit == 0) {
      const int w = static_cast<int>(m_nImageWidth * m_fScale);
      const int h = static_cast<int>(m_nImageHeight * m_fScale);
      // A size that truncates to zero is skipped, as resize would throw on it.
      if (w > 0 && h > 0) cv::resize(result, m_display, cv::Size(w, h), 0, 0, cv::INTER_AREA);
    }
  } catch (const std::exception&) {
    g_logger.LogError("[%s--%d]ImgPropertyAdjust WithType Failed", "ImageControlEx2::ImgPropertyAdjust", __LINE__);
  }
  if (commit == 0) NeedUpdate();
}

bool ImageControlEx2::BatchImgPropertyAdjust(const std::u16string& source, const std::u16string& target, int stroke,
                                             int contrast, int sharpen, int order) {
  if (!is_order(order)) return false;
  const std::filesystem::path from(source);
  int dpi = kDefaultImageDpi;
  if (!GetMyExifInfo(from, &dpi)) {
    g_logger.LogError("[%s--%d]GetMyExifInfo Failed", "ImageControlEx2::BatchImgPropertyAdjust", __LINE__);
    // Set again because the failed call was given the address of dpi.
    dpi = kDefaultImageDpi;
  }
  try {
    const cv::Mat picture = ReadColourPicture(from);
    // Throwing brings a failed read or write to the same log entry and false result.
    if (picture.empty()) throw std::runtime_error("unreadable source");
    const cv::Mat result = AdjustImageProperties(picture, stroke, contrast, sharpen, order);
    const bool written = WriteReplacing(std::filesystem::path(target), [&](const std::filesystem::path& temporary) {
      if (!WritePicture(temporary, result)) return false;
      // Formats without a JFIF header keep no resolution; the picture is written all the same.
      SetMyExifInfo(temporary, dpi);
      return true;
    });
    if (!written) throw std::runtime_error("target not written");
    return true;
  } catch (const std::exception&) {
    g_logger.LogError("[%s--%d]BatchImgPropertyAdjust Failed", "ImageControlEx2::BatchImgPropertyAdjust", __LINE__);
    return false;
  }
}
