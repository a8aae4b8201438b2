// The tone curves, thresholds and stamp-ink rules behind each colour mode of a cut page.
#include "colour_modes.h"

#include "flat_rows.h"
#include "paper_background.h"
#include "paper_mask.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace jwapp {
namespace {

// Paper near white becomes white, print is darkened a little: what a flatbed scan looks like.
cv::Mat document_curve(double white_point, double gamma) {
  cv::Mat lut(1, 256, CV_8U);
  for (int i = 0; i < 256; ++i) {
    double v = std::min(1.0, i / white_point);
    lut.at<uchar>(i) = cv::saturate_cast<uchar>(255.0 * std::pow(v, gamma));
  }
  return lut;
}

cv::Mat colour_curve() { return document_curve(235.0, 1.25); }

// Levels -4 (lightest) to 5 (darkest) move the curve; 3 is the middle most callers use.
cv::Mat shading_curve(int level) { return document_curve(230.0, 1.0 + 0.1 * std::clamp(level, -4, 5)); }

// Black where print is, white elsewhere. The page is already divided by its paper colour,
// so one threshold works for the whole page and keeps strokes one pixel wide.
int black_white_threshold(int level) { return 160 + 12 * (std::clamp(level == 0 ? 3 : level, 1, 5) - 1); }

cv::Mat threshold_curve(int level) {
  cv::Mat lut(1, 256, CV_8U);
  const int threshold = black_white_threshold(level);
  for (int i = 0; i < 256; ++i) lut.at<uchar>(i) = i > threshold ? 255 : 0;
  return lut;
}

// Ink of a red (or blue) stamp: one channel well above the other two. Black and gray
// print has all three close together.
bool is_stamp_ink(const int* bgr, bool blue) {
  int b = bgr[0], g = bgr[1], r = bgr[2];
  return blue ? b > 70 && b - std::max(g, r) > 35 : r > 70 && r - std::max(g, b) > 35;
}

// Stamps in their colour (red, or blue for stamp colour 2) on a black and white page.
cv::Mat seal(const cv::Mat& page, const PaperLight& light, int level, int stamp_colour) {
  const bool blue = stamp_colour == 2;
  const cv::Mat colour = colour_curve();
  const uchar* enhance = colour.ptr<uchar>();
  const int threshold = black_white_threshold(level);
  return for_each_flat_row(page, light, CV_8UC3, [&](const uchar* flat, uchar* out, int cols) {
    for (int x = 0; x < cols; ++x, flat += 3, out += 3) {
      const int v[3] = {flat[0], flat[1], flat[2]};
      if (is_stamp_ink(v, blue)) {
        out[0] = enhance[v[0]];
        out[1] = enhance[v[1]];
        out[2] = enhance[v[2]];
      } else {
        out[0] = out[1] = out[2] = ((v[0] * 29 + v[1] * 150 + v[2] * 77) >> 8) > threshold ? 255 : 0;
      }
    }
  });
}

// Auto looks at a small copy: share of clearly coloured pixels among the printed ones,
// and of mid-tones (photographs have many, text pages few).
enum class Content {
  colour,
  photo,
  text
};

Content classify(const cv::Mat& page, const PaperLight& light) {
  double scale = 1;
  cv::Mat small = working_copy(page, 400, scale);
  cv::Mat flat = flatten_light(small, {light.small, small.size()}, identity_curve(), false);
  cv::Mat hsv;
  cv::cvtColor(flat, hsv, cv::COLOR_BGR2HSV);
  int printed = 0, coloured = 0, midtone = 0;
  for (int y = 0; y < hsv.rows; ++y)
    for (int x = 0; x < hsv.cols; ++x) {
      cv::Vec3b p = hsv.at<cv::Vec3b>(y, x);
      if (p[2] < 215 || p[1] > 70) ++printed;
      if (p[1] > 70 && p[2] > 50) ++coloured;
      if (p[2] >= 70 && p[2] <= 200) ++midtone;
    }
  if (printed > 0 && double(coloured) / printed > 0.05) return Content::colour;
  if (double(midtone) / double(hsv.total()) > 0.15) return Content::photo;
  return Content::text;
}

}  // namespace

cv::Mat apply_colour_mode(const cv::Mat& page, const IMG_PROCESS_PARAM& param) {
  bool needs_light = param.ColorMode != JW_COLOR_UNCHANGED && param.ColorMode != JW_COLOR_GRAY;
  return apply_colour_mode(page, param, needs_light ? estimate_paper(page) : PaperLight{});
}

cv::Mat apply_colour_mode(const cv::Mat& page, const IMG_PROCESS_PARAM& param, const PaperLight& light) {
  if (param.ColorMode == JW_COLOR_UNCHANGED) return page;
  if (param.ColorMode == JW_COLOR_GRAY) {
    cv::Mat gray;
    cv::cvtColor(page, gray, cv::COLOR_BGR2GRAY);
    return gray;
  }
  switch (param.ColorMode) {
    case JW_COLOR_SHADING: return flatten_light(page, light, shading_curve(param.nIntensity), true);
    case JW_COLOR_SEAL: return seal(page, light, param.nIntensity, param.nStampColor);
    case JW_COLOR_BLACK_WHITE: return flatten_light(page, light, threshold_curve(param.nIntensity), true);
    case JW_COLOR_AUTO:
      switch (classify(page, light)) {
        case Content::colour: return flatten_light(page, light, colour_curve(), false);
        case Content::photo: return flatten_light(page, light, shading_curve(3), true);
        case Content::text: return flatten_light(page, light, threshold_curve(3), true);
      }
      [[fallthrough]];
    default: return flatten_light(page, light, colour_curve(), false);
  }
}

}  // namespace jwapp
