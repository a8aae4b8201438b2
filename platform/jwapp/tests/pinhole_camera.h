// A pinhole camera for the drawn photos: where a point of the scene lands in the picture and
// the ray a pixel sees along.
#pragma once

#include <opencv2/core.hpp>

namespace jwapp_test {

struct PinholeCamera {
  cv::Vec3d centre, forward, right, down;  // position and unit axes
  double focal = 1;                        // in pixels
  cv::Point2d principal;

  cv::Point2d project(const cv::Vec3d& point) const {
    const cv::Vec3d p = point - centre;
    const double depth = p.dot(forward);
    return principal + cv::Point2d(p.dot(right), p.dot(down)) * (focal / depth);
  }
  cv::Vec3d ray(double u, double v) const {
    return forward + right * ((u - principal.x) / focal) + down * ((v - principal.y) / focal);
  }
};

}  // namespace jwapp_test
