// How the virtual camera's exposure shows in its frames: a longer or shorter exposure than the one
// the camera chooses itself makes the picture lighter or darker in proportion, and what would be
// brighter than white stays white, as on a sensor.
#pragma once

#include "backend.h"

#include <map>
#include <string>

namespace tdl::virtualcam {

// The camera-control exposure runs from 1 to 5000; automatic exposure is 156, at which the pictures
// go out as they are.
constexpr int kExposureMinimum = 1;
constexpr int kExposureMaximum = 5000;
constexpr int kAutomaticExposure = 156;

// The brightness factor of the exposure's value and mode flags: 1 in automatic mode.
double brightness_of_exposure(int value, int flags);

// The frame (MJPG or YUY2) with its brightness scaled by factor; EIO when it cannot be decoded.
Status expose_frame(const std::string& frame, uint32_t fourcc, double factor, std::string& exposed);

// A reel's frames as the current exposure makes them: each made once while the exposure stays.
class ExposedFrames {
 public:
  // The reel's own frame at factor 1, and when it cannot be changed.
  const std::string& frame(const std::string& source, uint32_t fourcc, double factor);

 private:
  double factor_ = 1.0;
  std::map<const std::string*, std::string> made_;
};

}  // namespace tdl::virtualcam
