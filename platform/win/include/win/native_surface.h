// What a window is on screen, for code that draws into it or steers the mouse over it: the
// render target a renderer binds to, the client size, mouse capture and the cursor position.
// The maker of the window fills the entry (the window library for its windows, a test host
// for its memory surface or bare X11 window); without one the calls report failure.
#pragma once

#include <functional>

#include <win/types.h>

namespace win {

struct NativeSurface {
  // What a renderer's start-up takes: an X11 window id, or a memory surface's handle.
  HWND render_target = nullptr;
  std::function<SIZE()> client_size;
  std::function<void()> capture_mouse;
  std::function<void()> release_mouse;
  // Moves the cursor to a point given in client coordinates.
  std::function<void(POINT client_point)> set_cursor_position;
};

// False for an unknown window. The entry goes away with the window.
bool set_native_surface(HWND window, NativeSurface surface);
void clear_native_surface(HWND window);

// NULL when the window is unknown or has no entry.
HWND render_target_of(HWND window);
// False, with a zero size, when the window is unknown or has no entry.
bool get_client_size(HWND window, SIZE& size);
bool capture_mouse(HWND window);
bool release_mouse(HWND window);
bool set_cursor_position(HWND window, POINT client_point);

}  // namespace win
