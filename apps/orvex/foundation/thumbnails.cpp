// Thumbnail pictures and files: a reduced JPEG decode, or an area resize of the whole picture.
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "image_files.h"
#include "logger.h"
#include "picture_files.h"
#include "picture_writing.h"
#include "replacing_write.h"

namespace {

// Makes thumbnails as pictures in memory or as files. CreateThumbnailFile first asks
// GetShellThumbnail for a reduced JPEG decode and passes it to SaveBitmapToFile; without such a
// picture it reads the whole source and resizes it. Both ways write through WriteReplacing, whose
// callback fills a temporary path. Failures come back as values: a negative HRESULT, a zero size
// from SaveBitmapToFile, or kFailedThumbnailSize from CreateThumbnailFile.
inline constexpr HRESULT kNoThumbnail = static_cast<HRESULT>(0x80004005u);

// The smallest of the decoder's reductions (1/8, 1/4, 1/2) whose picture still covers the box.
int covering_reduction(int width, int height, SIZE box) {
  // Sizes round up, as JPEG decoders do when reducing. For 600x400 and a 110x110 box, 1/8 gives
  // 75x50 and 1/4 gives 150x100, both too small on a side, so 1/2 is taken. Staying at or above
  // the box means fit_into only ever has to shrink.
  for (const int reduction : {8, 4, 2}) {
    if ((width + reduction - 1) / reduction >= box.cx && (height + reduction - 1) / reduction >= box.cy)
      return reduction;
  }
  return 1;
}

// A JPEG reduced while it is decoded; nothing for any other picture.
cv::Mat decode_reduced_jpeg(const std::filesystem::path& path, SIZE box) {
  const PictureFacts facts = ReadPictureFacts(path);
  if (facts.problem != FileProblem::kNone || !facts.isJpeg()) return {};
  const cv::Mat pixels = ReadPicture(path, covering_reduction(facts.width, facts.height, box)).decoded.pixels;
  // Grey pictures are widened to three channels because GetShellThumbnail copies three bytes per
  // pixel.
  if (pixels.empty() || pixels.channels() == 3) return pixels;
  cv::Mat colour;
  cv::cvtColor(pixels, colour, cv::COLOR_GRAY2BGR);
  return colour;
}

// Fits the picture into the box keeping its proportions; a smaller picture keeps its size.
cv::Mat fit_into(const cv::Mat& picture, SIZE box) {
  // The 1.0 in the minimum prevents enlarging. 500x375 in a 110x110 box scales by min(0.22,
  // 0.293), giving 110x82.
  const double scale = std::min({1.0, double(box.cx) / picture.cols, double(box.cy) / picture.rows});
  if (scale >= 1.0) return picture;
  cv::Mat fitted;
  // A very flat picture would otherwise lose a side: 500x2 at 0.22 has a height of 0.44, which is
  // cut to 0 and raised to 1.
  const cv::Size size(std::max(1, int(picture.cols * scale)), std::max(1, int(picture.rows * scale)));
  cv::resize(picture, fitted, size, 0, 0, cv::INTER_AREA);
  return fitted;
}

// The fallback thumbnail: 75 wide for landscape pictures, else 105 high.
cv::Size resized_thumbnail_size(int width, int height) {
  // Both sides must fit for the picture to keep its size; the test below then looks only at the
  // orientation.
  if (width <= kThumbnailMaxWidth && height <= kThumbnailMaxHeight) return {width, height};
  const double ratio = double(width) / height;
  if (width > height) return {kThumbnailMaxWidth, int(kThumbnailMaxWidth / ratio)};
  return {int(kThumbnailMaxHeight * ratio), kThumbnailMaxHeight};
}

// Decodes the source at full size, which costs more than a reduced decode but works for what
// ReadColourPicture can read.
SIZE resize_into_file(const std::filesystem::path& source, const std::filesystem::path& target) {
  const cv::Mat picture = ReadColourPicture(source);
  if (picture.empty()) return {kFailedThumbnailSize, kFailedThumbnailSize};
  const cv::Size size = resized_thumbnail_size(picture.cols, picture.rows);
  // Extreme proportions end here: 4000x20 has ratio 200, and 75 / 200 is cut to a height of 0,
  // which cannot be resized to.
  if (size.width < 1 || size.height < 1) return {kFailedThumbnailSize, kFailedThumbnailSize};
  cv::Mat thumbnail;
  cv::resize(picture, thumbnail, size, 0, 0, cv::INTER_AREA);
  const bool written = WriteReplacing(
      target, [&](const std::filesystem::path& temporary) { return WritePicture(temporary, thumbnail); });
  if (!written) return {kFailedThumbnailSize, kFailedThumbnailSize};
  return {size.width, size.height};
}

}  // namespace

// Only JPEG pictures have a thumbnail of their own here: their decoder can reduce while it
// decodes. Other files take the resizing way of CreateThumbnailFile.
HRESULT GetShellThumbnail(const std::filesystem::path& path, QImage* bitmap, const SIZE* requested) {
  if (bitmap == nullptr) return E_INVALIDARG;
  const SIZE box = requested != nullptr ? *requested : SIZE{kShellThumbnailSize, kShellThumbnailSize};
  if (box.cx < 1 || box.cy < 1) return E_INVALIDARG;
  // The caller's picture is assigned only once the copy is complete, so a failing call leaves it
  // as it was.
  try {
    const cv::Mat picture = decode_reduced_jpeg(path, box);
    if (picture.empty()) return kNoThumbnail;
    const cv::Mat fitted = fit_into(picture, box);
    QImage image(fitted.cols, fitted.rows, QImage::Format_BGR888);
    if (image.isNull()) return E_OUTOFMEMORY;
    // Copied row by row because QImage pads rows to four bytes: 110 pixels take 330 bytes but the
    // row holds 332.
    for (int y = 0; y < fitted.rows; ++y) std::copy_n(fitted.ptr<uchar>(y), fitted.cols * 3, image.scanLine(y));
    *bitmap = std::move(image);
    return S_OK;
  } catch (const std::exception&) {
    return kNoThumbnail;
  }
}

// Takes over the picture on success: the caller's QImage is cleared and its size returned. On
// failure it returns 0x0 and the caller keeps the picture.
SIZE SaveBitmapToFile(QImage* bitmap, const std::filesystem::path& target) {
  if (bitmap == nullptr) {
    g_logger.LogError("[%s--%d]Invalid HBITMAP Pointer", __func__, __LINE__);
    return {0, 0};
  }
  if (bitmap->isNull()) {
    g_logger.LogError("[%s--%d]Handle is not a bitmap", __func__, __LINE__);
    return {0, 0};
  }
  try {
    const QImage colour = bitmap->convertToFormat(QImage::Format_BGR888);
    // The matrix borrows the memory of colour, including its row stride, so colour must outlive
    // the encoding.
    const cv::Mat pixels(colour.height(), colour.width(), CV_8UC3, const_cast<uchar*>(colour.constBits()),
                         colour.bytesPerLine());
    // JPEG whatever the target's name says.
    const bool saved = WriteReplacing(target, [&](const std::filesystem::path& temporary) {
      const std::vector<unsigned char> jpeg = til::encode_picture(til::PictureKind::jpeg, pixels);
      // Leaves before the temporary file is opened when the encoder gives no bytes.
      if (jpeg.empty()) return false;
      std::ofstream file(temporary, std::ios::binary);
      file.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
      return file.good();
    });
    if (!saved) {
      g_logger.LogError("[%s--%d]CImage::Save Failed, FileNamed:%s, nRetSave = %d, GLE = %d", __func__, __LINE__,
                        target.c_str(), -1, errno);
      return {0, 0};
    }
    const SIZE size{colour.width(), colour.height()};
    *bitmap = QImage();
    return size;
  } catch (...) {
    g_logger.LogError("[%s--%d]Catch Unknown Exception, FileName:%s,GLE = %d", __func__, __LINE__, target.c_str(),
                      errno);
    return {0, 0};
  }
}

SIZE CreateThumbnailFile(const std::filesystem::path& source, const std::filesystem::path& target) {
  try {
    QImage bitmap;
    // Error codes are negative as signed numbers, so any of them leads to the resizing way below.
    if (GetShellThumbnail(source, &bitmap) >= 0) {
      const SIZE saved = SaveBitmapToFile(&bitmap, target);
      // A picture that was decoded but could not be saved is a failure at once; the resizing way
      // is not tried.
      if (saved.cx == 0 || saved.cy == 0) return {kFailedThumbnailSize, kFailedThumbnailSize};
      return saved;
    }
    return resize_into_file(source, target);
  } catch (...) {
    return {kFailedThumbnailSize, kFailedThumbnailSize};
  }
}
