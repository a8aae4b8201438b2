// Erasing pen handwriting from a finished page and filling punch holes in its margins.
#include "page_repair.h"

#include "paper_background.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace jwapp {
namespace {

// Share of the page size, from each edge, that counts as margin for punch holes.
constexpr double kMarginShare = 0.18;

}  // namespace

cv::Mat erase_handwriting(const cv::Mat& page, bool white_background) {
  PaperLight light = estimate_paper(page);
  cv::Mat background = paper_background(light);
  cv::Mat flat = flatten_light(page, light, identity_curve(), false);
  cv::Mat hsv;
  cv::cvtColor(flat, hsv, cv::COLOR_BGR2HSV);
  // Ink of pens is saturated; printing ink is neutral black or gray.
  cv::Mat ink, neutral_print;
  cv::inRange(hsv, cv::Scalar(0, 70, 0), cv::Scalar(180, 255, 235), ink);
  cv::inRange(hsv, cv::Scalar(0, 0, 0), cv::Scalar(180, 55, 150), neutral_print);
  // The anti-aliased rim of a stroke is paler and less saturated; grow into it but never
  // over print.
  cv::dilate(ink, ink, cv::getStructuringElement(cv::MORPH_ELLIPSE, {5, 5}));
  ink &= ~neutral_print;
  cv::Mat out;
  if (white_background) {
    out = flat;
    out.setTo(cv::Scalar::all(255), ink);
  } else {
    out = page.clone();
    background.copyTo(out, ink);
  }
  return out;
}

cv::Mat fill_holes_in_margins(const cv::Mat& page, int min_radius, int max_radius) {
  cv::Mat background = paper_background(page);
  cv::Mat difference;
  cv::absdiff(page, background, difference);
  cv::Mat gray_difference;
  cv::cvtColor(difference, gray_difference, cv::COLOR_BGR2GRAY);
  cv::Mat foreign;
  cv::threshold(gray_difference, foreign, 40, 255, cv::THRESH_BINARY);
  cv::morphologyEx(foreign, foreign, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_ELLIPSE, {5, 5}));
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(foreign, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
  cv::Mat holes = cv::Mat::zeros(page.size(), CV_8U);
  const double margin_x = kMarginShare * page.cols, margin_y = kMarginShare * page.rows;
  for (const auto& contour : contours) {
    double area = cv::contourArea(contour);
    cv::Point2f centre;
    float radius = 0;
    cv::minEnclosingCircle(contour, centre, radius);
    if (radius < min_radius || radius > max_radius) continue;
    bool in_margin = centre.x < margin_x || centre.x > page.cols - margin_x || centre.y < margin_y ||
                     centre.y > page.rows - margin_y;
    // A hole fills its enclosing circle; a word or a line does not.
    if (!in_margin || area < 0.7 * CV_PI * radius * radius) continue;
    cv::circle(holes, centre, int(std::ceil(radius)) + 2, 255, cv::FILLED);
  }
  cv::Mat out = page.clone();
  background.copyTo(out, holes);
  return out;
}

}  // namespace jwapp
