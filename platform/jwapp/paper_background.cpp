#include "paper_background.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace jwapp {
namespace {

// Average of the paper pixels around every pixel (normalised convolution): holes left by
// print, pictures or fingers are filled from the paper around them.
cv::Mat spread_paper(const cv::Mat& picture, const cv::Mat& is_paper, double sigma) {
  cv::Mat weight, values;
  is_paper.convertTo(weight, CV_32F, 1.0 / 255);
  picture.convertTo(values, CV_32FC3);
  cv::Mat weight3;
  cv::merge(std::vector<cv::Mat>{weight, weight, weight}, weight3);
  values = values.mul(weight3);
  cv::GaussianBlur(values, values, {0, 0}, sigma);
  cv::GaussianBlur(weight3, weight3, {0, 0}, sigma);
  cv::Mat spread;
  cv::divide(values, cv::max(weight3, 1e-3), spread);
  return spread;
}

}  // namespace

cv::Mat paper_background(const cv::Mat& page) {
  double scale = std::min(1.0, 320.0 / std::max(page.cols, page.rows));
  cv::Mat small;
  cv::resize(page, small, {}, scale, scale, cv::INTER_AREA);
  // A grey closing wider than a stroke removes print; what it leaves that is still not
  // paper-like (colourful or far from it) is left out of the estimate.
  int k = std::max(3, int(std::max(small.cols, small.rows) / 40) | 1);
  cv::Mat closed;
  cv::morphologyEx(small, closed, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_ELLIPSE, {k, k}));
  cv::medianBlur(closed, closed, 5);
  cv::Mat hsv;
  cv::cvtColor(closed, hsv, cv::COLOR_BGR2HSV);
  cv::Mat grey_enough, difference, close_enough;
  cv::inRange(hsv, cv::Scalar(0, 0, 40), cv::Scalar(180, 60, 255), grey_enough);
  cv::absdiff(small, closed, difference);
  cv::inRange(difference, cv::Scalar::all(0), cv::Scalar::all(40), close_enough);
  cv::Mat is_paper = grey_enough & close_enough;
  cv::Mat estimate;
  if (cv::countNonZero(is_paper) < int(is_paper.total() / 20)) {
    closed.convertTo(estimate, CV_32FC3);
  } else {
    cv::Mat near = spread_paper(closed, is_paper, k);
    cv::Mat far = spread_paper(closed, is_paper, 4.0 * k);
    // Where paper is close by, the near estimate follows the light; inside large holes
    // the far one takes over.
    cv::Mat weight;
    cv::GaussianBlur(is_paper, weight, {0, 0}, k);
    weight.convertTo(weight, CV_32F, 1.0 / 255);
    weight = cv::min(weight * 4, 1.0);
    cv::Mat weight3;
    cv::merge(std::vector<cv::Mat>{weight, weight, weight}, weight3);
    estimate = near.mul(weight3) + far.mul(cv::Scalar::all(1) - weight3);
  }
  cv::GaussianBlur(estimate, estimate, {0, 0}, k / 2.0);
  cv::Mat small_background;
  estimate.convertTo(small_background, CV_8UC3);
  cv::Mat background;
  cv::resize(small_background, background, page.size(), 0, 0, cv::INTER_LINEAR);
  return background;
}

cv::Mat flatten_light(const cv::Mat& page, const cv::Mat& background) {
  cv::Mat safe_background = cv::max(background, cv::Scalar::all(16));
  cv::Mat out;
  cv::divide(page, safe_background, out, 255.0);
  return out;
}

}  // namespace jwapp
