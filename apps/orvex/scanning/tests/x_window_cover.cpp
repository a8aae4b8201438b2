// Stacking of top-level windows from the X server: with no window manager they are the root's
// children, bottom first.
#include "x_window_cover.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Asks the X server whether another program's window hides a given one, walking the root's
// children from the bottom up, and lets test programs take turns through a lock file. Each query
// uses a display connection of its own; a turn, once taken, lasts until its object is destroyed.
bool Overlap(const XWindowAttributes& a, const XWindowAttributes& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

bool IsTopLevelUncovered(unsigned long window, const std::set<unsigned long>& ours) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return true;
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  bool uncovered = true;
  XWindowAttributes mine{};
  if (XGetWindowAttributes(display, window, &mine) &&
      XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    bool above = false;
    for (unsigned int i = 0; i < count && uncovered; ++i) {
      if (children[i] == window) above = true;
      // Whatever comes before the window in the list lies beneath it and cannot cover it.
      if (!above || children[i] == window || ours.count(children[i]) > 0) continue;
      XWindowAttributes other{};
      if (XGetWindowAttributes(display, children[i], &other) && other.map_state == IsViewable && Overlap(mine, other))
        uncovered = false;
    }
  }
  if (children != nullptr) XFree(children);
  XCloseDisplay(display);
  return uncovered;
}

ScreenTurn::ScreenTurn() : m_file(::open("/tmp/orvex-test-screenshots.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {}

ScreenTurn::~ScreenTurn() {
  if (m_file < 0) return;
  if (m_held) ::flock(m_file, LOCK_UN);
  ::close(m_file);
}

bool ScreenTurn::TryTake() {
  // The lock call does not block, so a caller can poll. When the lock file could not be opened,
  // the turn counts as taken.
  if (!m_held) m_held = m_file < 0 || ::flock(m_file, LOCK_EX | LOCK_NB) == 0;
  return m_held;
}
