// Picture edits of the main view.
#include "imageviews/image_edits.h"

#include <cmath>
#include <numbers>
#include <opencv2/imgproc.hpp>

#include "image_operations.h"

namespace {

const cv::Scalar kWhite(255, 255, 255);

// Folds the slider's angle into 0..90 degrees: beyond 90 the turn goes back towards 0.
int folded_angle(int degrees) {
  int c = std::abs(degrees) % 180;
  if (c > 90) c = 90 - c % 90;
  return c;
}

void adjust_contrast(cv::Mat& image, int contrast) {
  if (contrast != 100) AdjustBrightnessContrast(image, 0, contrast);
}

void adjust_sharpness(cv::Mat& image, int sharpness) {
  if (sharpness == 0) return;
  cv::Mat sharpened;
  SharpenImage(image, sharpened, sharpness);
  image = sharpened;
}

void adjust_weight(cv::Mat& image, int weight) {
  if (weight == 0) return;
  cv::Mat result;
  DilateOrErode(image, result, weight > 0 ? weight + 1 : weight - 1);
  image = result;
}

cv::Mat three_channels(const cv::Mat& image) {
  if (image.channels() != 1) return image;
  cv::Mat colour;
  cv::cvtColor(image, colour, cv::COLOR_GRAY2BGR);
  return colour;
}

}  // namespace

cv::Mat CropImage(const cv::Mat& picture, cv::Rect region, bool whiteCanvas) {
  region &= cv::Rect(0, 0, picture.cols, picture.rows);
  if (region.width < 1 || region.height < 1) return {};
  cv::Mat cropped(whiteCanvas ? picture.size() : region.size(), picture.type(), kWhite);
  picture(region).copyTo(cropped(whiteCanvas ? region : cv::Rect(cv::Point(0, 0), region.size())));
  return cropped;
}

cv::Mat RotateImageAnyAngle(const cv::Mat& base, int degrees) {
  const int W = base.cols;
  const int H = base.rows;
  const int c = folded_angle(degrees);
  const double sign = degrees >= 1 ? 1.0 : -1.0;
  const double d = c * std::numbers::pi / 180.0;
  const int out_width = static_cast<int>(H * std::sin(d) + W * std::cos(d) + 1.0);
  const int out_height = static_cast<int>(H * std::cos(d) + W * std::sin(d) + 1.0);

  // The turn happens about the centre of a white square D pixels wide holding the picture in
  // its middle; reading the picture itself with a white border gives the same pixels without
  // making the square.
  const int D = static_cast<int>(std::sqrt(static_cast<double>(W) * W + static_cast<double>(H) * H) + 10.0);
  const double left = (D + 1) / 2 - W / 2;
  const double top = (D + 1) / 2 - H / 2;

  // Each output pixel takes the square's pixel at the turned offset from the square's centre.
  const double theta = sign * c * std::numbers::pi / 180.0;
  const double cos_t = std::cos(theta);
  const double sin_t = std::sin(theta);
  const double cx = (out_width - 1) / 2.0;
  const double cy = (out_height - 1) / 2.0;
  const cv::Matx23d map(cos_t, sin_t, D * 0.5 - cos_t * cx - sin_t * cy - left,  //
                        -sin_t, cos_t, D * 0.5 + sin_t * cx - cos_t * cy - top);
  cv::Mat turned;
  cv::warpAffine(base, turned, map, cv::Size(out_width, out_height), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                 cv::BORDER_CONSTANT, kWhite);
  return turned;
}

cv::Mat AdjustImageProperties(const cv::Mat& base, int weight, int contrast, int sharpness, int order) {
  cv::Mat image = three_channels(base).clone();
  switch (order) {
    case 1:
      adjust_contrast(image, contrast);
      adjust_sharpness(image, sharpness);
      adjust_weight(image, weight);
      break;
    case 2:
      adjust_sharpness(image, sharpness);
      adjust_contrast(image, contrast);
      adjust_weight(image, weight);
      break;
    case 3:
      adjust_weight(image, weight);
      adjust_contrast(image, contrast);
      adjust_sharpness(image, sharpness);
      break;
    default: break;
  }
  return three_channels(image);
}

void WhitenRegion(cv::Mat& picture, cv::Rect region) {
  region &= cv::Rect(0, 0, picture.cols, picture.rows);
  if (region.area() > 0) picture(region).setTo(kWhite);
}
