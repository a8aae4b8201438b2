// The fly-to-button animation of a task window: ten points from the window's centre towards
// the task-state button, and how much the window shrinks per step.
#pragma once

#include <win/types.h>

#include <vector>

inline constexpr int kFlySteps = 10;

// Ten points from `from` towards `to`, the last one step short of `to`; all `to` when they meet.
std::vector<POINT> FlyPath(POINT from, POINT to);
// A tenth of the window's width and height.
SIZE FlyShrinkStep(const RECT& window);
// The window's rectangle after one step: deflated by half a step per side, centred on `at`.
RECT FlyStepRect(const RECT& window, SIZE step, POINT at);
