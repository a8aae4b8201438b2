// Drawing pictures without a page: noise, a bare bed, a desk with things on it.
#include "empty_scenes.h"

#include "fixtures.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace jwapp_test {
namespace {

// Light falling off from one corner, and sensor noise: what a camera sees of a bare surface.
void lit_and_noisy(cv::Mat& picture, std::mt19937& random) {
  const double reach = std::hypot(picture.cols, picture.rows);
  for (int y = 0; y < picture.rows; ++y) {
    cv::Vec3b* row = picture.ptr<cv::Vec3b>(y);
    for (int x = 0; x < picture.cols; ++x) {
      const double gain = 1.15 - 0.5 * std::hypot(x - 0.2 * picture.cols, y - 0.1 * picture.rows) / reach;
      for (int c = 0; c < 3; ++c) row[x][c] = cv::saturate_cast<uchar>(row[x][c] * gain);
    }
  }
  cv::Mat grain(picture.size(), CV_16SC3), wide;
  cv::RNG rng(random());
  rng.fill(grain, cv::RNG::NORMAL, 0, 4);
  picture.convertTo(wide, CV_16SC3);
  wide += grain;
  wide.convertTo(picture, CV_8UC3);
}

}  // namespace

cv::Mat noise_picture(cv::Size frame, std::mt19937& random) {
  cv::Mat picture(frame, CV_8UC3);
  cv::RNG rng(random());
  rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
  return picture;
}

cv::Mat blank_bed_picture(cv::Size frame, std::mt19937& random) {
  cv::Mat picture = bed_picture(frame, Bed::gray, random);
  lit_and_noisy(picture, random);
  return picture;
}

cv::Mat paperless_desk(cv::Size frame, std::mt19937& random) {
  cv::Mat picture = bed_picture(frame, Bed::wood, random);
  const double unit = frame.width / 100.0;
  auto at = [&](double x, double y) { return cv::Point(int(x * unit), int(y * unit)); };
  // A mug seen from above with its shadow, a phone, a pen.
  cv::circle(picture, at(31, 41), int(11 * unit), cv::Scalar(20, 25, 30), cv::FILLED, cv::LINE_AA);
  cv::circle(picture, at(30, 40), int(10 * unit), cv::Scalar(60, 40, 160), cv::FILLED, cv::LINE_AA);
  cv::circle(picture, at(30, 40), int(8 * unit), cv::Scalar(20, 40, 60), cv::FILLED, cv::LINE_AA);
  cv::rectangle(picture, cv::Rect(at(60, 15), at(74, 43)), cv::Scalar(30, 30, 30), cv::FILLED, cv::LINE_AA);
  cv::rectangle(picture, cv::Rect(at(61, 17), at(73, 40)), cv::Scalar(90, 70, 50), cv::FILLED, cv::LINE_AA);
  cv::line(picture, at(20, 62), at(55, 70), cv::Scalar(160, 60, 20), int(unit), cv::LINE_AA);
  // A hand: palm and four fingers.
  const cv::Scalar skin(120, 160, 215);
  cv::ellipse(picture, at(85, 60), {int(9 * unit), int(7 * unit)}, 20, 0, 360, skin, cv::FILLED, cv::LINE_AA);
  for (int finger = 0; finger < 4; ++finger)
    cv::line(picture, at(82, 56 + 3 * finger), at(70, 52 + 4 * finger), skin, int(2 * unit), cv::LINE_AA);
  lit_and_noisy(picture, random);
  return picture;
}

}  // namespace jwapp_test
