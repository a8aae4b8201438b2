// Showing pictures in a part of a host's window (an X11 window or a memory surface), for code that
// composes its own pictures and only needs them on screen.
#pragma once

#include <cstdint>
#include <memory>

#include <win/types.h>

namespace tgl {

class WindowTarget;

class __attribute__((visibility("default"))) WindowPresenter {
 public:
  // Binds to the window a renderer's start-up would take; is_open() tells whether it could.
  explicit WindowPresenter(HWND target);
  ~WindowPresenter();
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;

  bool is_open() const { return target_ != nullptr; }
  // Rows of blue, green, red and one unused byte, shown as they are with the top-left corner at a
  // client point and cut to the client area; false when the window went away.
  bool present_at(const uint8_t* pixels, int width, int height, int stride, int left, int top);

 private:
  std::unique_ptr<WindowTarget> target_;
};

}  // namespace tgl
