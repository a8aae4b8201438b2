// The window a renderer draws into: a host's X11 window or a memory surface.
#pragma once

#include <memory>

#include <tgl/memory_surface.h>
#include <win/types.h>

#include "raster/bitmap.h"

namespace tgl {

class WindowTarget {
 public:
  virtual ~WindowTarget() = default;
  // The present client size; false when the window went away.
  virtual bool client_size(int& width, int& height) = 0;
  // Shows the picture stretched over the present client area; false when the window went away.
  virtual bool present(const PixelRows& picture) = 0;
  // Shows a picture of 4-byte pixels as it is with its top-left corner at a client point, cut to the
  // client area; the rest of the window keeps what it shows.
  virtual bool present_at(const PixelRows& picture, int left, int top) = 0;
};

// Binds to the host's window; NULL when it is neither a live memory surface nor a reachable X11 window.
std::unique_ptr<WindowTarget> open_window_target(HWND target);
std::unique_ptr<WindowTarget> open_memory_target(std::shared_ptr<MemorySurface::State> surface);
std::unique_ptr<WindowTarget> open_x11_target(unsigned long window);

// The memory surface behind a handle, or NULL when the handle is no live surface.
std::shared_ptr<MemorySurface::State> find_memory_surface(HWND target);

}  // namespace tgl
