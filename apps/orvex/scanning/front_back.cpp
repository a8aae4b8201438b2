// Front and back synthesis into one page.
#include "front_back.h"

#include <win/text.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>

#include "foundation/logger.h"
#include "foundation/replacing_write.h"
#include "foundation/picture_files.h"
#include "foundation/picture_writing.h"

namespace {

// Draws up to two side pictures into one page picture. ComposeFrontBack takes a canvas, either a
// new white page sized by SynthesisPageSize or the destination read back from disk, lets
// SynthesisHalf divide it and FitImageIntoCell draw each side, and then writes the canvas over the
// destination. The sides may come in two calls, the front first and then the back with a null
// front; both calls need the same orientation, or the halves will not line up.
constexpr double kMillimetresPerInch = 25.4;

struct PaperMillimetres {
  double width;
  double height;
};

constexpr PaperMillimetres kA4{210, 297};
constexpr PaperMillimetres kA3{297, 420};

std::string utf8_path(const char16_t* path) { return win::utf16_to_utf8(path); }

cv::Mat read_colour(const char16_t* path) {
  if (!path) return {};
  return ReadColourPicture(std::filesystem::path(utf8_path(path)));
}

}  // namespace

cv::Size SynthesisPageSize(int paperType, int orientation, int dpi) {
  PaperMillimetres paper = paperType == 1 ? kA3 : kA4;
  if (orientation != 0) std::swap(paper.width, paper.height);
  // The casts cut the fraction off: A4 at 300 dpi is 210 / 25.4 * 300 = 2480.3 by 3507.9, which
  // gives 2480 x 3507 pixels.
  return {static_cast<int>(paper.width / kMillimetresPerInch * dpi),
          static_cast<int>(paper.height / kMillimetresPerInch * dpi)};
}

// Integer halving leaves the last row or column of an odd size in neither half: 3507 rows give
// halves of 1753 starting at 0 and 1753, and row 3506 stays blank.
cv::Rect SynthesisHalf(cv::Size page, int orientation, bool second) {
  if (orientation == 1) return {second ? page.width / 2 : 0, 0, page.width / 2, page.height};
  return {0, second ? page.height / 2 : 0, page.width, page.height / 2};
}

// One scale for both directions keeps the proportions: 4000 x 2000 in a 1000 x 1000 cell takes
// min(0.25, 0.5) = 0.25, becomes 1000 x 500 and starts 250 below the top of the cell.
void FitImageIntoCell(const cv::Mat& image, cv::Mat& canvas, int x, int y, int width, int height) {
  if (image.empty() || width <= 0 || height <= 0) return;
  double scale = 1.0;
  if (image.cols > width || image.rows > height) {
    scale = std::min(std::min(static_cast<double>(width) / image.cols, 1.0),
                     std::min(static_cast<double>(height) / image.rows, 1.0));
  }
  const int scaled_width = std::max(1, static_cast<int>(image.cols * scale));
  const int scaled_height = std::max(1, static_cast<int>(image.rows * scale));
  const cv::Rect target(x + (width - scaled_width) / 2, y + (height - scaled_height) / 2, scaled_width, scaled_height);
  // Taking a region that reaches beyond the canvas would make OpenCV throw, so such a target is
  // not drawn at all.
  if ((target & cv::Rect(0, 0, canvas.cols, canvas.rows)) != target || image.type() != canvas.type()) return;
  cv::Mat scaled;
  cv::resize(image, scaled, target.size(), 0, 0, cv::INTER_AREA);
  scaled.copyTo(canvas(target));
}

int ComposeFrontBack(const char16_t* front, const char16_t* back, const char16_t* destination, int orientation,
                     int paperType, int dpi) {
  if (!destination) return -1;
  const cv::Mat front_image = read_colour(front);
  const cv::Mat back_image = read_colour(back);
  cv::Mat canvas;
  if (front) {
    const cv::Size page = SynthesisPageSize(paperType, orientation, dpi);
    if (page.width <= 0 || page.height <= 0) {
      g_logger.LogError("[%s--%d]No page at %d dpi", __FUNCTION__, __LINE__, dpi);
      return -1;
    }
    // FitImageIntoCell draws only pictures of the canvas's own type, so the blank page takes its
    // type from the first side that could be read.
    const int type = !front_image.empty() ? front_image.type() : !back_image.empty() ? back_image.type() : CV_8UC4;
    canvas = cv::Mat(page, type, cv::Scalar(255, 255, 255, 0));
  } else {
    canvas = read_colour(destination);
    if (canvas.empty()) {
      g_logger.LogError("[%s--%d]The page to draw the back into cannot be read: %s", __FUNCTION__, __LINE__,
                        utf8_path(destination).c_str());
      return -1;
    }
  }
  const cv::Rect first = SynthesisHalf(canvas.size(), orientation, false);
  const cv::Rect second = SynthesisHalf(canvas.size(), orientation, true);
  FitImageIntoCell(front_image, canvas, first.x, first.y, first.width, first.height);
  FitImageIntoCell(back_image, canvas, second.x, second.y, second.width, second.height);
  const bool written =
      WriteReplacing(std::filesystem::path(utf8_path(destination)),
                     [&](const std::filesystem::path& temporary) { return WritePicture(temporary, canvas); });
  if (!written) {
    g_logger.LogError("[%s--%d]The front and back page cannot be written: %s", __FUNCTION__, __LINE__,
                      utf8_path(destination).c_str());
    return -1;
  }
  return 0;
}
