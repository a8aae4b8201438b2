// Reading the display's monitors through RandR.
#include "monitors.h"

#include <X11/extensions/Xrandr.h>

namespace tavorecord {

// Lists a display's monitors and picks the one to record. With RandR the server's active monitors
// are taken, and an empty answer stays empty; without it, the default screen's full size stands in
// as one primary monitor at 0,0.
std::vector<Monitor> read_monitors(_XDisplay* display) {
  std::vector<Monitor> monitors;
  const Window root = DefaultRootWindow(display);
  int event_base = 0;
  int error_base = 0;
  if (XRRQueryExtension(display, &event_base, &error_base)) {
    int count = 0;
    XRRMonitorInfo* list = XRRGetMonitors(display, root, True, &count);
    for (int i = 0; i < count; ++i) {
      monitors.push_back({list[i].x, list[i].y, list[i].width, list[i].height, list[i].primary != 0});
    }
    if (list != nullptr) XRRFreeMonitors(list);
    return monitors;
  }
  const int screen = DefaultScreen(display);
  monitors.push_back({0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen), true});
  return monitors;
}

const Monitor* primary_monitor(const std::vector<Monitor>& monitors) {
  for (const Monitor& monitor : monitors) {
    if (monitor.primary) return &monitor;
  }
  // The result points into the caller's vector, so it is valid only while that vector stays
  // unchanged.
  return monitors.empty() ? nullptr : &monitors.front();
}

}  // namespace tavorecord
