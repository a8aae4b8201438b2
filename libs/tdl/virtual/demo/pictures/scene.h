// What an overhead camera sees of sheets of paper on a desk: for every pixel the height, colour and
// facing of the surface it meets, cast ray by ray through bent sheets.
#pragma once

#include <opencv2/core.hpp>

#include <cmath>
#include <vector>

namespace demo {

// A pinhole straight above the desk. World millimetres: x to the right, y down the picture, z up
// from the desk, with the origin on the desk below the lens.
struct Camera {
  cv::Size frame;
  double lens_mm = 0;   // height of the lens above the desk
  double focal_px = 0;  // focal length in pixels
  cv::Point2d centre;   // principal point

  cv::Point2d project(const cv::Point3d& world) const;
  // The horizontal move of the ray through the pixel's centre per millimetre it drops.
  cv::Point2d ray(double x, double y) const;
  // Pixels per millimetre at the desk.
  double desk_scale() const { return focal_px / lens_mm; }
};

// The camera whose view is desk_height_mm tall at the desk (its width follows the frame).
Camera overhead_camera(cv::Size frame, double desk_height_mm, double lens_mm);

// A sheet: straight along its length, bent across by a profile.
struct Sheet {
  cv::Mat texture;  // BGR, as printed; columns across, rows along
  double width_mm = 0, length_mm = 0;
  cv::Point2d origin_mm;  // desk point below the profile's x = 0 at the first row
  double angle = 0;       // radians: the direction of the profile's x on the desk
  // (x, z) in mm at equal steps of arc length from the first column to the last. The x axis is the
  // sheet's own across direction; z is the height above the desk.
  std::vector<cv::Point2d> profile;
};

// A profile from the paper's direction (radians from the x axis towards z) at each arc length from
// its first point (mm).
template <class Direction>
std::vector<cv::Point2d> directed_profile(double width_mm, cv::Point2d start, Direction direction) {
  const int steps = 1500;
  const double step = width_mm / steps;
  std::vector<cv::Point2d> profile{start};
  for (int i = 0; i < steps; ++i) {
    const double angle = direction((i + 0.5) * step);
    profile.push_back(profile.back() + cv::Point2d(std::cos(angle), std::sin(angle)) * step);
  }
  return profile;
}

// For every pixel what the camera sees there.
struct View {
  cv::Mat height;  // CV_32F, mm above the desk
  cv::Mat albedo;  // CV_32FC3, linear BGR 0..1
  cv::Mat normal;  // CV_32FC3, world x, y, z, unit length
};

// The bare desk: its texture (BGR, the frame's size) lying at height 0.
View desk_view(const cv::Mat& desk_texture);

// Adds the parts of the sheet that lie above what the view holds.
void add_sheet(View& view, const Camera& camera, const Sheet& sheet);

// Linear light from an 8-bit sRGB value, and back.
float to_linear(uint8_t value);
cv::Mat to_linear(const cv::Mat& bgr);  // CV_8UC3 -> CV_32FC3

}  // namespace demo
