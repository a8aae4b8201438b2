// Page and print layouts of the preview.
#include "imageviews/preview_layouts.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

namespace {

const cv::Scalar kWhite(255, 255, 255);

// Offset of the picture within the free space: 100 spare pixels give 50 for 1, 100 for 2 and 0 for
// other values.
int aligned(int free_space, int alignment) {
  switch (alignment) {
    case 1: return free_space / 2;
    case 2: return free_space;
    default: return 0;
  }
}

cv::Rect aligned_part(cv::Size page, cv::Size part, int alignHor, int alignVer) {
  return {aligned(page.width - part.width, alignHor), aligned(page.height - part.height, alignVer), part.width,
          part.height};
}

// The smaller ratio keeps the whole picture on the page: 800x600 on 400x400 gives 400x300. The
// picture must not be empty, since its sides are divisors. A very thin one can round down to a
// side of 0, which resize_into then skips.
cv::Size fitted(cv::Size picture, cv::Size page) {
  const float f =
      std::min(static_cast<float>(page.width) / picture.width, static_cast<float>(page.height) / picture.height);
  return {static_cast<int>(picture.width * f), static_cast<int>(picture.height * f)};
}

// Resizes picture into the part of page; nothing when the part is empty or leaves the page.
void resize_into(const cv::Mat& picture, cv::Mat& page, cv::Rect part, int interpolation) {
  if (part.width < 1 || part.height < 1 || (part & cv::Rect(0, 0, page.cols, page.rows)) != part) return;
  // The region shares the page's pixels. cv::resize writes through it only while size and type
  // match; with a picture of another type it would allocate a new image and leave the page as it
  // was.
  cv::Mat region = page(part);
  cv::resize(picture, region, part.size(), 0, 0, interpolation);
}

}  // namespace

cv::Mat BuildPageLayout(const cv::Mat& source, const cv::Mat& scaled, float scale, SIZE page, DWORD background,
                        int fitMode, int alignHor, int alignVer) {
  const int pw = static_cast<int>(page.cx * scale);
  const int ph = static_cast<int>(page.cy * scale);
  if (pw < 1 || ph < 1) return {};
  // The colour's top used byte goes to channel 0, which is blue in OpenCV's order, so 0x00FF0000
  // gives a blue page.
  cv::Mat display(ph, pw, CV_8UC3, cv::Scalar((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF));
  if (scaled.empty()) return display;
  const cv::Size picture = scaled.size();
  cv::Size part = picture;
  switch (fitMode) {
    case 1:
      // A picture that fits in both directions keeps its own size; one side too large is enough to
      // reduce it.
      if (pw < picture.width || ph < picture.height) part = fitted(picture, display.size());
      break;
    case 2: part = fitted(picture, display.size()); break;
    case 3:
      // Works from the source, not the scaled picture, and ignores its proportions. An empty
      // source leaves the plain background.
      if (!source.empty()) cv::resize(source, display, display.size(), 0, 0, cv::INTER_AREA);
      return display;
    default: return display;
  }
  resize_into(scaled, display, aligned_part(display.size(), part, alignHor, alignVer), cv::INTER_AREA);
  return display;
}

cv::Mat BuildPrintLayout(const cv::Mat& source, const cv::Mat& scaled, SIZE page, SIZE space, int fitMode, int alignHor,
                         int alignVer) {
  if (scaled.empty() || page.cx < 1 || page.cy < 1) return {};
  // The smaller ratio fits the whole page: 2000x3000 in a space of 400x300 gives 0.1 and a page of
  // 200x300.
  const float k = std::min(static_cast<float>(space.cy) / page.cy, static_cast<float>(space.cx) / page.cx);
  const int pw = static_cast<int>(page.cx * k);
  const int ph = static_cast<int>(page.cy * k);
  if (pw < 1 || ph < 1) return {};
  // Takes the scaled picture's type, so that resizing into parts of the page writes to the page
  // itself.
  cv::Mat display(ph, pw, scaled.type(), kWhite);
  switch (fitMode) {
    case 0: {
      // The source shrinks by the page's own factor, which keeps its size relative to the paper.
      const cv::Size actual(static_cast<int>(source.cols * k), static_cast<int>(source.rows * k));
      if (actual.width < 1 || actual.height < 1) break;
      cv::Mat resized;
      cv::resize(source, resized, actual, 0, 0, cv::INTER_LINEAR);
      // Cut to the page so that both regions in the copy stay within their images: 250x100 on a
      // page 200 wide copies 200x100 from the top left.
      const cv::Size visible(std::min(pw, actual.width), std::min(ph, actual.height));
      resized(cv::Rect(cv::Point(0, 0), visible))
          .copyTo(display(aligned_part(display.size(), visible, alignHor, alignVer)));
      break;
    }
    case 1:
      resize_into(scaled, display,
                  aligned_part(display.size(), fitted(scaled.size(), display.size()), alignHor, alignVer),
                  cv::INTER_AREA);
      break;
    case 2: cv::resize(scaled, display, display.size(), 0, 0, cv::INTER_AREA); break;
    default: break;
  }
  return display;
}
