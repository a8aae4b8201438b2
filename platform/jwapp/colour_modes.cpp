#include "colour_modes.h"

#include "paper_background.h"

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

cv::Mat enhanced_colour(const cv::Mat& flat) {
  cv::Mat out;
  cv::LUT(flat, document_curve(235.0, 1.25), out);
  return out;
}

cv::Mat gray_of(const cv::Mat& bgr) {
  cv::Mat gray;
  cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
  return gray;
}

// Levels -4 (lightest) to 5 (darkest) move the curve; 3 is the middle used by most callers.
cv::Mat shading(const cv::Mat& flat, int level) {
  double gamma = 1.0 + 0.1 * std::clamp(level, -4, 5);
  cv::Mat out;
  cv::LUT(gray_of(flat), document_curve(230.0, gamma), out);
  return out;
}

// Black where print is, white elsewhere. The page is already divided by its paper colour,
// so one threshold works for the whole page and keeps strokes one pixel wide.
cv::Mat black_white(const cv::Mat& flat, int level) {
  int threshold = 160 + 12 * (std::clamp(level, 1, 5) - 1);
  cv::Mat out;
  cv::threshold(gray_of(flat), out, threshold, 255, cv::THRESH_BINARY);
  return out;
}

cv::Mat stamp_mask(const cv::Mat& flat, int stamp_colour) {
  cv::Mat hsv;
  cv::cvtColor(flat, hsv, cv::COLOR_BGR2HSV);
  cv::Mat mask;
  if (stamp_colour == 2) {
    cv::inRange(hsv, cv::Scalar(95, 60, 40), cv::Scalar(135, 255, 255), mask);
  } else {
    cv::Mat high;
    cv::inRange(hsv, cv::Scalar(0, 60, 40), cv::Scalar(12, 255, 255), mask);
    cv::inRange(hsv, cv::Scalar(160, 60, 40), cv::Scalar(180, 255, 255), high);
    mask |= high;
  }
  cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_ELLIPSE, {3, 3}));
  return mask;
}

cv::Mat seal(const cv::Mat& flat, int level, int stamp_colour) {
  cv::Mat bw = black_white(flat, level == 0 ? 3 : level);
  cv::Mat out;
  cv::cvtColor(bw, out, cv::COLOR_GRAY2BGR);
  enhanced_colour(flat).copyTo(out, stamp_mask(flat, stamp_colour));
  return out;
}

// Share of clearly coloured pixels among the printed ones.
double colour_share(const cv::Mat& flat) {
  cv::Mat small;
  double scale = std::min(1.0, 400.0 / std::max(flat.cols, flat.rows));
  cv::resize(flat, small, {}, scale, scale, cv::INTER_AREA);
  cv::Mat hsv;
  cv::cvtColor(small, hsv, cv::COLOR_BGR2HSV);
  int printed = 0, coloured = 0;
  for (int y = 0; y < hsv.rows; ++y)
    for (int x = 0; x < hsv.cols; ++x) {
      cv::Vec3b p = hsv.at<cv::Vec3b>(y, x);
      if (p[2] < 215 || p[1] > 70) ++printed;
      if (p[1] > 70 && p[2] > 50) ++coloured;
    }
  return printed == 0 ? 0.0 : double(coloured) / printed;
}

// Share of mid-tone pixels: photographs have many, text pages few.
double midtone_share(const cv::Mat& flat) {
  cv::Mat gray = gray_of(flat);
  cv::Mat mid;
  cv::inRange(gray, 70, 200, mid);
  return double(cv::countNonZero(mid)) / double(gray.total());
}

}  // namespace

cv::Mat apply_colour_mode(const cv::Mat& page, const IMG_PROCESS_PARAM& param) {
  if (param.ColorMode == JW_COLOR_UNCHANGED) return page;
  if (param.ColorMode == JW_COLOR_GRAY) return gray_of(page);
  cv::Mat flat = flatten_light(page, paper_background(page));
  switch (param.ColorMode) {
    case JW_COLOR_SHADING: return shading(flat, param.nIntensity);
    case JW_COLOR_SEAL: return seal(flat, param.nIntensity, param.nStampColor);
    case JW_COLOR_BLACK_WHITE: return black_white(flat, param.nIntensity == 0 ? 3 : param.nIntensity);
    case JW_COLOR_AUTO:
      if (colour_share(flat) > 0.05) return enhanced_colour(flat);
      if (midtone_share(flat) > 0.15) return shading(flat, 3);
      return black_white(flat, 3);
    default: return enhanced_colour(flat);
  }
}

}  // namespace jwapp
