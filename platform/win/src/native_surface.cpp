// The per-window native-surface entry: stored on the window's table record.
#include <win/native_surface.h>

#include "message_core.h"

namespace win {
namespace {

// Looks up a window's surface entry and forwards size, mouse and cursor requests to the callbacks
// stored in it. Setting an entry replaces the whole immutable object under surface_lock, and
// readers take a shared_ptr copy under the same lock. The callbacks therefore run with the lock
// released, and an entry cleared or replaced meanwhile lives on until the call using it returns. A
// missing window, entry or callback gives false or nullptr.
std::shared_ptr<const NativeSurface> surface_of(HWND window) {
  const auto found = find_window(window);
  if (!found) return nullptr;
  std::lock_guard guard(found->surface_lock);
  return found->surface;
}

}  // namespace

bool set_native_surface(HWND window, NativeSurface surface) {
  const auto found = find_window(window);
  if (!found) return false;
  // The entry is built before the lock is taken, which keeps the locked part down to a pointer
  // swap.
  auto entry = std::make_shared<const NativeSurface>(std::move(surface));
  std::lock_guard guard(found->surface_lock);
  found->surface = std::move(entry);
  return true;
}

void clear_native_surface(HWND window) {
  const auto found = find_window(window);
  if (!found) return;
  std::lock_guard guard(found->surface_lock);
  found->surface.reset();
}

HWND render_target_of(HWND window) {
  const auto surface = surface_of(window);
  return surface ? surface->render_target : nullptr;
}

bool get_client_size(HWND window, SIZE& size) {
  // Zeroed first, so a caller that ignores a false result sees an empty size and not old values.
  size = {0, 0};
  const auto surface = surface_of(window);
  if (!surface || !surface->client_size) return false;
  size = surface->client_size();
  return true;
}

bool capture_mouse(HWND window) {
  const auto surface = surface_of(window);
  if (!surface || !surface->capture_mouse) return false;
  surface->capture_mouse();
  return true;
}

bool release_mouse(HWND window) {
  const auto surface = surface_of(window);
  if (!surface || !surface->release_mouse) return false;
  surface->release_mouse();
  return true;
}

bool set_cursor_position(HWND window, POINT client_point) {
  const auto surface = surface_of(window);
  if (!surface || !surface->set_cursor_position) return false;
  surface->set_cursor_position(client_point);
  return true;
}

}  // namespace win
