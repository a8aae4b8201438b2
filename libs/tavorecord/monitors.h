// The monitors of an X11 display as the screen recorder sees them, and which one it records.
#pragma once

#include <vector>

struct _XDisplay;

namespace tavorecord {

// Monitors beyond this many are not counted.
inline constexpr int max_monitors = 50;

struct Monitor {
  int x;
  int y;
  int width;
  int height;
  bool primary;
};

// RandR's monitors, or the root window alone when the server has no RandR.
std::vector<Monitor> read_monitors(_XDisplay* display);

// The monitor marked primary, else the first (servers such as Xvfb mark none); nullptr for none.
const Monitor* primary_monitor(const std::vector<Monitor>& monitors);

}  // namespace tavorecord
