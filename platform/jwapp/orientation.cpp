#include "orientation.h"

#include "paper_mask.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace jwapp {
namespace {

// How strongly ink is gathered into rows: lines of text give a profile that swings
// between full rows and empty gaps.
double row_contrast(const cv::Mat& ink) {
  cv::Mat rows;
  cv::reduce(ink, rows, 1, cv::REDUCE_AVG, CV_32F);
  cv::Scalar mean, deviation;
  cv::meanStdDev(rows, mean, deviation);
  return mean[0] > 0 ? deviation[0] / mean[0] : 0;
}

}  // namespace

cv::Mat turn_upright(const cv::Mat& page) {
  cv::Mat gray = page, small, ink;
  if (page.channels() == 3) cv::cvtColor(page, gray, cv::COLOR_BGR2GRAY);
  double scale = 1;
  small = working_copy(gray, 800, scale);
  cv::adaptiveThreshold(small, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 25, 15);
  // Clip away the margins, where the page edge and the bed would count as ink.
  cv::Rect inner(small.cols / 10, small.rows / 10, small.cols * 8 / 10, small.rows * 8 / 10);
  cv::Mat core = ink(inner);
  cv::Mat turned;
  cv::transpose(core, turned);
  double horizontal = row_contrast(core), vertical = row_contrast(turned);
  if (vertical > 1.5 * horizontal && vertical > 0.5) {
    cv::Mat out;
    cv::rotate(page, out, cv::ROTATE_90_CLOCKWISE);
    return out;
  }
  return page;
}

}  // namespace jwapp
