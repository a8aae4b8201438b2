// Re-saving and converting image files, and the in-memory picture and flip of an image.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include <FreeImage.h>
#include <opencv2/core.hpp>

#include "image_files.h"
#include "logger.h"
#include "picture_files.h"
#include "picture_writing.h"
#include "replacing_write.h"

namespace {

// Re-encodes picture files and adapts in-memory images. The two file functions decode through the
// picture readers and give WriteReplacing a callback that encodes to the path it is handed; false
// or 1 tells the caller that nothing was written. IplImageToBitmap copies pixels into a QImage of
// its own, while FlipIplImage changes the caller's matrix and returns the same pointer.
constexpr int kHighestReSaveQuality = 89;

// The three bands meet at 50/51 and 75/76: 50 gives BAD, 51 and 75 give NORMAL, 76 gives GOOD.
// There is no lower limit, so 0 or a negative quality lands in the lowest band.
int freeimage_quality_flag(int quality) {
  if (quality < 51) return JPEG_QUALITYBAD;
  if (quality <= 75) return JPEG_QUALITYNORMAL;
  return JPEG_QUALITYGOOD;
}

}  // namespace

bool FreeImage_SaveJPEGWithQuality(const std::filesystem::path& source, const std::filesystem::path& target,
                                   int quality) {
  // Checked before the source is opened: a quality of 90 returns false without a log line and
  // leaves the target as it was.
  if (quality > kHighestReSaveQuality) return false;
  const PictureRead read = ReadPicture(source);
  if (!read.isJpeg()) {
    g_logger.LogError("[%s--%d]FREE_IMAGE_FORMAT Is Not FIF_JPEG! FileName:%s,format = %d", __func__, __LINE__,
                      source.c_str(), read.fileType);
    std::printf("Not a JPG image!\n");
    return false;
  }
  // The picture is about to lose detail to a lower quality: the fast decoder's rounding is lost in
  // it, and it decodes a camera page in about two thirds of the time.
  const cv::Mat& pixels = read.decoded.pixels;
  // OpenCV rows run top-down, hence the final TRUE, and the step is passed as the pitch so that
  // padded rows line up. Three channels make a 24-bit bitmap. No pixels gives a null bitmap, which
  // is reported below.
  FIBITMAP* bitmap = pixels.empty()
                         ? nullptr
                         : FreeImage_ConvertFromRawBits(pixels.data, pixels.cols, pixels.rows,
                                                        static_cast<int>(pixels.step), 8 * pixels.channels(),
                                                        FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, TRUE);
  // The stored resolution goes on; a file without one gets FreeImage's own, as its loader gave.
  if (bitmap != nullptr && read.dpi > 0) {
    // FreeImage counts dots per metre. 300 dpi gives 300 / 0.0254 + 0.5 = 11811.52, which the cast
    // cuts to 11811; the added half makes the cast round to nearest.
    const auto dots_per_metre = static_cast<unsigned>(read.dpi / 0.0254 + 0.5);
    FreeImage_SetDotsPerMeterX(bitmap, dots_per_metre);
    FreeImage_SetDotsPerMeterY(bitmap, dots_per_metre);
  }
  if (bitmap == nullptr) {
    g_logger.LogError("[%s--%d]Unable to load image! FileName:%s,GLE = %d", __func__, __LINE__, source.c_str(), errno);
    std::printf("Unable to load image!\n");
    return false;
  }
  // The callback uses bitmap by reference, so the bitmap is unloaded only after WriteReplacing has
  // returned, whether or not the save worked.
  const bool saved = WriteReplacing(target, [&](const std::filesystem::path& temporary) {
    return FreeImage_Save(FIF_JPEG, bitmap, temporary.c_str(), freeimage_quality_flag(quality)) != 0;
  });
  if (!saved) {
    g_logger.LogError("[%s--%d]Unable to save image! FileName:%s,GLE = %d", __func__, __LINE__, target.c_str(), errno);
    std::printf("Unable to save image!\n");
  }
  FreeImage_Unload(bitmap);
  return saved;
}

int ConvertImageToPng(const std::filesystem::path& source, const std::filesystem::path& target, int compression) {
  try {
    const cv::Mat image = ReadColourPicture(source);
    if (image.empty()) return 1;
    til::PictureSettings settings;
    // Zero keeps the writer's default settings. Other values are forced into 0 to 9: 12 becomes 9
    // and -3 becomes 0.
    if (compression != 0) settings = {.png_level = std::clamp(compression, 0, 9), .png_strategy = 0};
    const bool written = WriteReplacing(
        target, [&](const std::filesystem::path& temporary) { return WritePicture(temporary, image, settings); });
    return written ? 0 : 1;
  } catch (const cv::Exception& error) {
    g_logger.LogError("[%s--%d]Converting failed---FileName:%s, ErrMsg = %s", __func__, __LINE__, source.c_str(),
                      error.what());
    return 1;
  }
}

QImage IplImageToBitmap(const cv::Mat& image) {
  if (image.empty() || image.depth() != CV_8U) return {};
  QImage::Format format = QImage::Format_Invalid;
  switch (image.channels()) {
    case 1: format = QImage::Format_Grayscale8; break;
    case 3: format = QImage::Format_BGR888; break;
    case 4:
      format = QImage::Format_RGB32;  // B, G, R, X bytes: the fourth channel is not painted
      break;
    default: return {};
  }
  QImage picture(image.cols, image.rows, format);
  if (picture.isNull()) return {};
  const std::size_t row_bytes = image.cols * image.elemSize();
  // Rows are copied one at a time because QImage pads each scan line to a multiple of 4 bytes: 5
  // BGR pixels are 15 bytes in a 16-byte line. The copy also frees the picture from the matrix's
  // lifetime.
  for (int y = 0; y < image.rows; ++y) std::copy_n(image.ptr<uchar>(y), row_bytes, picture.scanLine(y));
  return picture;
}

cv::Mat* FlipIplImage(cv::Mat* image, int flipCode) {
  if (image == nullptr || image->empty()) return nullptr;
  try {
    // Other matrices that share these pixels see the flip too.
    cv::flip(*image, *image, flipCode);
    return image;
  } catch (const cv::Exception&) {
    return nullptr;
  }
}
