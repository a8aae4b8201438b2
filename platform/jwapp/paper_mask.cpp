#include "paper_mask.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace jwapp {
namespace {

// OpenCV fills its Lab tables on first use without a lock; doing it once while the library
// loads keeps concurrent first calls from racing over them.
const bool lab_tables_ready = [] {
  cv::Mat lab;
  cv::cvtColor(cv::Mat(1, 1, CV_8UC3, cv::Scalar::all(128)), lab, cv::COLOR_BGR2Lab);
  return true;
}();

cv::Mat otsu(const cv::Mat& score) {
  cv::Mat mask;
  cv::threshold(score, mask, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  return mask;
}

cv::Mat clean(const cv::Mat& mask) {
  cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, {5, 5});
  cv::Mat out;
  cv::morphologyEx(mask, out, cv::MORPH_OPEN, kernel);
  cv::morphologyEx(out, out, cv::MORPH_CLOSE, kernel);
  return out;
}

// Brightness minus colourfulness: paper is light and nearly gray.
cv::Mat lightness_score(const cv::Mat& small) {
  cv::Mat hsv;
  cv::cvtColor(small, hsv, cv::COLOR_BGR2HSV);
  std::vector<cv::Mat> channels;
  cv::split(hsv, channels);
  cv::Mat score;
  cv::addWeighted(channels[2], 1.0, channels[1], -1.0, 0, score, CV_8U);
  cv::GaussianBlur(score, score, {5, 5}, 0);
  return score;
}

// Distance of every pixel from the median colour of the picture border, which is bed
// in all but the closest framing; textured beds are averaged out by the blur first.
cv::Mat bed_distance_score(const cv::Mat& small) {
  cv::Mat blurred, lab;
  cv::GaussianBlur(small, blurred, {9, 9}, 0);
  cv::cvtColor(blurred, lab, cv::COLOR_BGR2Lab);
  const int band = std::max(2, std::min(lab.rows, lab.cols) / 40);
  std::vector<cv::Vec3b> border;
  for (int y = 0; y < lab.rows; ++y)
    for (int x = 0; x < lab.cols; ++x)
      if (y < band || y >= lab.rows - band || x < band || x >= lab.cols - band)
        border.push_back(lab.at<cv::Vec3b>(y, x));
  cv::Vec3f bed;
  for (int c = 0; c < 3; ++c) {
    std::vector<uchar> values;
    values.reserve(border.size());
    for (auto& v : border) values.push_back(v[c]);
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    bed[c] = values[values.size() / 2];
  }
  cv::Mat score(lab.size(), CV_8U);
  lab.forEach<cv::Vec3b>([&](const cv::Vec3b& p, const int* pos) {
    float dl = p[0] - bed[0], da = (p[1] - bed[1]) * 1.5f, db = (p[2] - bed[2]) * 1.5f;
    score.at<uchar>(pos[0], pos[1]) = cv::saturate_cast<uchar>(std::sqrt(dl * dl + da * da + db * db));
  });
  return score;
}

}  // namespace

cv::Mat working_copy(const cv::Mat& picture, int max_side, double& scale) {
  scale = std::min(1.0, double(max_side) / std::max(picture.cols, picture.rows));
  if (scale >= 1.0) return picture.clone();
  cv::Mat small;
  cv::resize(picture, small, {}, scale, scale, cv::INTER_AREA);
  return small;
}

cv::Mat fill_holes(const cv::Mat& mask) {
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(mask.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  cv::Mat filled = cv::Mat::zeros(mask.size(), CV_8U);
  cv::drawContours(filled, contours, -1, 255, cv::FILLED);
  return filled;
}

std::vector<cv::Mat> paper_masks(const cv::Mat& small) {
  cv::Mat gray;
  cv::cvtColor(small, gray, cv::COLOR_BGR2GRAY);
  cv::GaussianBlur(gray, gray, {5, 5}, 0);
  return {clean(otsu(lightness_score(small))), clean(otsu(bed_distance_score(small))),
          clean(otsu(gray))};
}

}  // namespace jwapp
