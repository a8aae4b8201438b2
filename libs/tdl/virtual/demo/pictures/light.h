// The desk lamp's light on what the camera sees, and the camera's own marks on the picture.
#pragma once

#include "scene.h"

#include <opencv2/core.hpp>

namespace demo {

struct Lamp {
  cv::Point3d position;  // mm, world
  cv::Point3d aim;       // where the lamp's axis meets the desk
  double beam = 2;       // falloff from the axis: cos(angle) to this power
  cv::Vec3f colour;      // linear BGR of the lamp
  cv::Vec3f room;        // linear BGR of the room's light from everywhere
};

// A lamp to the upper left of the desk, a little warm, with dim room light.
Lamp desk_lamp();

// The light each pixel sends towards the camera (linear BGR): the lamp's direct light with soft
// shadows of everything standing up from the desk, and room light that reaches less into hollows.
cv::Mat light_view(const View& view, const Camera& camera, const Lamp& lamp);

// The camera's picture of the light: automatic exposure, lens softness and vignetting, sensor noise,
// 8-bit sRGB BGR.
cv::Mat expose(const cv::Mat& light, cv::RNG& random);

// A grey-blue desk covering with a little grain and uneven wear, in the frame's size (BGR).
cv::Mat desk_texture(cv::Size frame, double px_per_mm, cv::RNG& random);

// Smooth random values (mean 0, deviation about 1) that change over cell_px pixels.
cv::Mat smooth_noise(cv::Size size, double cell_px, cv::RNG& random);

// Fibres and unevenness of paper over a printed page (BGR, changed in place).
void add_paper_grain(cv::Mat& page, double px_per_mm, cv::RNG& random);

}  // namespace demo
