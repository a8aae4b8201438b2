// A hand over the desk, seen from above: a rounded shape of skin standing up from what lies below.
#pragma once

#include "scene.h"

#include <opencv2/core.hpp>

namespace demo {

struct HandPose {
  cv::Point2d wrist_mm;     // desk point below the wrist
  double angle = 0;         // radians: the direction the fingers point, on the desk
  double palm_height = 40;  // mm above the desk at the back of the hand
  double tip_height = 20;   // and at the finger tips
  bool right_hand = true;
};

// Draws the hand, its forearm reaching out of the frame behind the wrist, over the view.
void add_hand(View& view, const Camera& camera, const HandPose& pose);

}  // namespace demo
