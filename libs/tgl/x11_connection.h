// One renderer's own connection to the X server, with X errors trapped instead of ending the process.
#pragma once

#include <X11/Xlib.h>

#include <memory>

namespace tgl {

class X11Connection {
 public:
  // NULL when no X server can be reached.
  static std::unique_ptr<X11Connection> open();
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  Display* display() const { return display_; }
  // Waits until the server handled every request; false when any of them failed since the last call.
  bool sync();
  // The window's size and visual; false when the window does not exist (any more).
  bool window_attributes(Window window, XWindowAttributes& attributes);
  // The window's size in one round trip; false when the window or any request before went wrong.
  bool window_size(Window window, int& width, int& height);

 private:
  explicit X11Connection(Display* display) : display_(display) {}
  bool take_failure();
  Display* display_;
};

}  // namespace tgl
