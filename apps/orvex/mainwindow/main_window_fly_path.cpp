// The fly-to-button animation of a task window.
#include "main_window_fly_path.h"

#include <cmath>

// Computes the points and shrinking rectangles of a window flying towards a button. FlyPath gives
// the centres, FlyShrinkStep the size of one step, and FlyStepRect turns a centre and a step into
// the next rectangle. The functions keep no state, so the caller carries the rectangle from step
// to step.
std::vector<POINT> FlyPath(POINT from, POINT to) {
  const float dx = static_cast<float>(from.x - to.x);
  const float dy = static_cast<float>(from.y - to.y);
  const float distance = std::sqrt(dx * dx + dy * dy);
  std::vector<POINT> path;
  path.reserve(kFlySteps);
  const float step = distance / kFlySteps;
  for (int i = 0; i < kFlySteps; ++i) {
    // Equal points would make the division by distance below a division by zero.
    if (distance == 0.0f) {
      path.push_back(to);
      continue;
    }
    // The distance left shrinks by a tenth each time: from x = 100 to 0, the points are 100, 90
    // and so on down to 10.
    const float r = distance - static_cast<float>(i) * step;
    path.push_back({static_cast<LONG>(dx * r / distance + static_cast<float>(to.x)),
                    static_cast<LONG>(dy * r / distance + static_cast<float>(to.y))});
  }
  return path;
}

SIZE FlyShrinkStep(const RECT& window) {
  // Integer division: a side of 255 gives 25, and one shorter than 10 gives 0 and does not shrink.
  return {static_cast<LONG>((window.right - window.left) / kFlySteps),
          static_cast<LONG>((window.bottom - window.top) / kFlySteps)};
}

RECT FlyStepRect(const RECT& window, SIZE step, POINT at) {
  // Halving first removes an equal whole amount per side: a step of 25 takes off 24, so 255
  // becomes 231.
  const LONG width = (window.right - window.left) - 2 * (step.cx / 2);
  const LONG height = (window.bottom - window.top) - 2 * (step.cy / 2);
  const LONG w = width < 0 ? 0 : width;
  const LONG h = height < 0 ? 0 : height;
  // The far edges are the near ones plus the full size, so an odd width loses no pixel to w / 2.
  return {at.x - w / 2, at.y - h / 2, at.x - w / 2 + w, at.y - h / 2 + h};
}
