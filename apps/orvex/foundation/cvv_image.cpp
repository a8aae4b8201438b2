// CvvImage: creating, loading, converting, saving and painting the held image.
#include "cvv_image.h"

#include <algorithm>
#include <vector>

#include <opencv2/imgproc.hpp>

#include <QImage>
#include <QPainter>

#include "image_files.h"
#include "logger.h"
#include "picture_writing.h"

namespace {

constexpr int kMaxSide = 10000;
// The program reads no picture this holder could not hold.
static_assert(kMaxPictureSide < kMaxSide);

// Grey asks for 1 channel. Colour turns a 1-channel source into 3 but leaves a 4-channel one at 4,
// and a negative value keeps the source's count.
int channels_for(int desiredColor, int sourceChannels) {
  if (desiredColor == 0) return 1;
  if (desiredColor > 0) return sourceChannels >= 2 ? sourceChannels : 3;
  return sourceChannels;
}

// The source in channels channels (grey, B G R, or B G R A), 8-bit.
cv::Mat converted(const cv::Mat& source, int channels) {
  cv::Mat eight_bit = source;
  // The depth differs, so convertTo allocates a new buffer and the source stays untouched. Values
  // are not scaled but saturated: a 16-bit 300 becomes 255.
  if (source.depth() != CV_8U) source.convertTo(eight_bit, CV_8U);
  const int from = eight_bit.channels();
  // Cloned so that the result never shares pixels with the source.
  if (from == channels) return eight_bit.clone();
  static constexpr int kCodes[5][5] = {
      {-1, -1, -1, -1, -1},
      {-1, -1, -1, cv::COLOR_GRAY2BGR, cv::COLOR_GRAY2BGRA},
      {-1, -1, -1, -1, -1},
      {-1, cv::COLOR_BGR2GRAY, -1, -1, cv::COLOR_BGR2BGRA},
      {-1, cv::COLOR_BGRA2GRAY, -1, cv::COLOR_BGRA2BGR, -1},
  };
  // The table is indexed by source count, then target count; -1 marks a pair without a conversion.
  // The empty result tells Hold that the picture cannot be held.
  const int code = from <= 4 && channels <= 4 ? kCodes[from][channels] : -1;
  if (code < 0) return {};
  cv::Mat target;
  cv::cvtColor(eight_bit, target, code);
  return target;
}

// A picture with alpha comes as OpenCV's loader reads it: colour drops the alpha.
cv::Mat as_desired(const DecodedImage& decoded, int desiredColor) {
  // This has to happen before Hold, because channels_for would keep four channels for a positive
  // colour. Grey is converted straight from the four channels, and a negative value keeps the
  // alpha.
  if (desiredColor <= 0 || decoded.pixels.channels() != 4) return decoded.pixels;
  cv::Mat colour;
  cv::cvtColor(decoded.pixels, colour, cv::COLOR_BGRA2BGR);
  return colour;
}

}  // namespace

CvvImage::~CvvImage() { Destroy(); }

bool CvvImage::Create(int width, int height, int bpp, int origin) {
  // The cast turns a negative side into a huge number, so one comparison rejects both negative
  // sides and those of 10,000 or more.
  if ((bpp != 8 && bpp != 24 && bpp != 32) || static_cast<unsigned>(width) >= kMaxSide ||
      static_cast<unsigned>(height) >= kMaxSide || (origin != 0 && origin != 1)) {
    return false;
  }
  // A buffer of the same size and depth is reused with its old pixels, and a new one is
  // uninitialised, so the caller has to fill the picture either way.
  if (image_.empty() || Bpp() != bpp || image_.cols != width || image_.rows != height) {
    image_ = cv::Mat(height, width, CV_8UC(bpp / 8));
  }
  origin_ = origin;
  return !image_.empty();
}

bool CvvImage::Load(const std::filesystem::path& path, int desiredColor) {
  if (path.empty()) return false;
  PictureRead read = ReadPicture(path);
  loadProblem = read.problem;
  // A missing file is reported through loadProblem only; the other problems are logged as well. In
  // both cases the held picture stays.
  if (read.problem == FileProblem::kMissing) return false;
  if (read.problem != FileProblem::kNone) {
    g_logger.LogError("[%s--%d]CImage Load File Failed, filename:%s, reason:%s", "CvvImage::Load", __LINE__,
                      path.c_str(), FileProblemText(read.problem).toUtf8().constData());
    return false;
  }
  return Take(std::move(read.decoded), desiredColor);
}

bool CvvImage::Take(DecodedImage decoded, int desiredColor) {
  // Taken from the decoder's count before as_desired can drop the alpha, so it describes the file
  // and not the held image.
  loadedChannels = decoded.fileChannels;
  // A fresh decode: held as it is when it has the desired colour.
  return Hold(as_desired(decoded, desiredColor), desiredColor, true);
}

bool CvvImage::LoadRect(const std::filesystem::path& path, int desiredColor, RECT rect) {
  return LoadRect(path, desiredColor, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

bool CvvImage::LoadRect(const std::filesystem::path& path, int desiredColor, int x, int y, int width, int height) {
  if (width < 0 || height < 0) return false;
  // As OpenCV's loader read it.
  const PictureRead read = ReadPicture(path, 1, JpegDecoding::accurate);
  loadProblem = read.problem;
  if (read.problem != FileProblem::kNone) return false;
  const cv::Mat loaded = as_desired(read.decoded, desiredColor);
  // A zero width or height asks for the whole picture, whatever the position.
  if (width == 0 || height == 0) {
    x = 0;
    y = 0;
    width = loaded.cols;
    height = loaded.rows;
  }
  if (x >= loaded.cols || y >= loaded.rows || x + width <= 0 || y + height <= 0) return false;
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  // The rectangle is cut to the picture. In one 100 wide, x = -20 with width 50 runs from 0 to 30.
  const cv::Rect region(left, top, std::min(x + width, loaded.cols) - left, std::min(y + height, loaded.rows) - top);
  const int origin = origin_;
  origin_ = 0;
  // The region is only a view into the decoded picture; copying it lets the rest be freed.
  CopyOf(loaded(region), desiredColor);
  if (image_.empty()) origin_ = origin;
  return !image_.empty();
}

bool CvvImage::Save(const std::filesystem::path& path, const int* params) {
  if (image_.empty()) return false;
  std::vector<int> writer_params;
  // Pairs are read until an id of 0, so the list must end with one; {1, 95, 0} holds a single
  // pair.
  for (const int* param = params; param != nullptr && param[0] != 0; param += 2) {
    writer_params.push_back(param[0]);
    writer_params.push_back(param[1]);
  }
  try {
    cv::Mat upright = image_;
    if (origin_ == 1) cv::flip(image_, upright, 0);
    return WritePicture(path, upright, til::picture_settings(writer_params));
  } catch (const cv::Exception&) {
    return false;
  }
}

void CvvImage::CopyOf(const cv::Mat& image, int desiredColor) { Hold(image, desiredColor, false); }

// Only an 8-bit image that already has the wanted channel count can be taken over; anything else
// goes through converted. The new picture is complete and checked before image_ is replaced, so a
// false return leaves the old one in place.
bool CvvImage::Hold(const cv::Mat& image, int desiredColor, bool takeOver) {
  if (image.empty() || image.dims != 2) return false;
  // The source may be this holder's own image: convert before replacing it.
  const int channels = channels_for(desiredColor, image.channels());
  cv::Mat held =
      takeOver && image.depth() == CV_8U && image.channels() == channels ? image : converted(image, channels);
  if (held.empty() || static_cast<unsigned>(held.cols) >= kMaxSide || static_cast<unsigned>(held.rows) >= kMaxSide) {
    return false;
  }
  image_ = std::move(held);
  return true;
}

void CvvImage::CopyOf(const CvvImage& image, int desiredColor) {
  if (image.image_.empty()) return;
  const int origin = image.origin_;
  CopyOf(image.image_, desiredColor);
  // The cv::Mat overload leaves the origin alone, so it is carried over here; without it a
  // bottom-left picture would be painted upside down.
  origin_ = origin;
}

void CvvImage::Share(const CvvImage& image) {
  if (image.image_.empty()) return;
  // Assigning a cv::Mat shares its reference-counted buffer, so the pixels outlive whichever
  // holder is destroyed first.
  image_ = image.image_;
  origin_ = image.origin_;
}

void CvvImage::Destroy() {
  image_.release();
  origin_ = 0;
}

// Writes into the existing buffer, so a picture held through Share changes for both holders. For
// 0x00FF8040 blue is 0x40, green 0x80 and red 0xFF; a grey image takes only the first value, the
// low byte.
void CvvImage::Fill(DWORD color) {
  if (image_.empty()) return;
  image_.setTo(cv::Scalar(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF, (color >> 24) & 0xFF));
}

cv::Mat* CvvImage::GetImage() { return image_.empty() ? nullptr : &image_; }
const cv::Mat* CvvImage::GetImage() const { return image_.empty() ? nullptr : &image_; }
int CvvImage::Width() const { return image_.empty() ? 0 : image_.cols; }
int CvvImage::Height() const { return image_.empty() ? 0 : image_.rows; }
int CvvImage::Bpp() const { return image_.empty() ? 0 : 8 * image_.channels(); }

void CvvImage::Show(QPainter& painter, int x, int y, int width, int height, int fromX, int fromY) {
  if (image_.empty() || image_.depth() != CV_8U) return;
  // The start is forced into the image and the size cut to what remains, so the region below is
  // valid. In an image 100 wide, fromX 80 with width 50 paints 20 columns.
  fromX = std::clamp(fromX, 0, image_.cols - 1);
  fromY = std::clamp(fromY, 0, image_.rows - 1);
  width = std::max(0, std::min(width, image_.cols - fromX));
  height = std::max(0, std::min(height, image_.rows - fromY));
  if (width == 0 || height == 0) return;
  const QImage picture = IplImageToBitmap(image_(cv::Rect(fromX, fromY, width, height)));
  // The cut-out piece is mirrored, not the whole image, so fromY counts rows as they are stored
  // even for a bottom-left origin.
  painter.drawImage(QPoint(x, y), origin_ == 1 ? picture.mirrored(false, true) : picture);
}

void CvvImage::DrawToHDC(QPainter& painter, const RECT* rect) {
  if (rect == nullptr || image_.empty() || image_.depth() != CV_8U) return;
  // The corners may come in either order; the target is built from the smaller and larger
  // coordinates.
  const int left = std::min(rect->left, rect->right);
  const int top = std::min(rect->top, rect->bottom);
  const QRect target(left, top, std::max(rect->left, rect->right) - left, std::max(rect->top, rect->bottom) - top);
  if (target.isEmpty()) return;
  if (target.width() == image_.cols && target.height() == image_.rows) {
    Show(painter, target.left(), target.top(), target.width(), target.height());
    return;
  }
  // Shrinking averages the pixels each target pixel covers, so text on a page stays legible;
  // enlarging repeats pixels and keeps them sharp.
  QImage picture;
  if (target.width() < image_.cols) {
    cv::Mat shrunk;
    // The result already has the target's size, so drawImage scales nothing on this path; on the
    // other one it does the scaling itself.
    cv::resize(image_, shrunk, cv::Size(target.width(), target.height()), 0, 0, cv::INTER_AREA);
    picture = IplImageToBitmap(shrunk);
  } else {
    picture = IplImageToBitmap(image_);
  }
  painter.drawImage(target, origin_ == 1 ? picture.mirrored(false, true) : picture);
}
