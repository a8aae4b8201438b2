// A renderer's own X connection: opening it with retries, trapping its X errors, window sizes.
#include "x11_connection.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

namespace tgl {

namespace {

// Xlib's default handler ends the process on any error, and a host's window can vanish at any time,
// so errors on our own connections are noted and those of other connections go to the previous handler.
struct ErrorTrap {
  std::mutex mutex;
  std::set<Display*> ours;
  std::set<Display*> failed;
  XErrorHandler previous = nullptr;
};

ErrorTrap& trap() {
  static ErrorTrap instance;
  return instance;
}

int on_x_error(Display* display, XErrorEvent* event) {
  ErrorTrap& errors = trap();
  XErrorHandler previous = nullptr;
  {
    std::lock_guard lock(errors.mutex);
    if (errors.ours.count(display) != 0) {
      errors.failed.insert(display);
      return 0;
    }
    previous = errors.previous;
  }
  return previous != nullptr ? previous(display, event) : 0;
}

void install_trap() {
  static std::once_flag once;
  std::call_once(once, [] {
    ErrorTrap& errors = trap();
    std::lock_guard lock(errors.mutex);
    errors.previous = XSetErrorHandler(&on_x_error);
  });
}

// A server whose last client just left resets itself and refuses connections for a moment.
Display* open_display() {
  constexpr int kAttempts = 50;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (Display* display = XOpenDisplay(nullptr)) return display;
    if (std::getenv("DISPLAY") == nullptr) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<X11Connection> X11Connection::open() {
  install_trap();
  Display* display = open_display();
  if (display == nullptr) return nullptr;
  {
    ErrorTrap& errors = trap();
    std::lock_guard lock(errors.mutex);
    errors.ours.insert(display);
  }
  return std::unique_ptr<X11Connection>(new X11Connection(display));
}

X11Connection::~X11Connection() {
  XCloseDisplay(display_);
  ErrorTrap& errors = trap();
  std::lock_guard lock(errors.mutex);
  errors.ours.erase(display_);
  errors.failed.erase(display_);
}

bool X11Connection::take_failure() {
  ErrorTrap& errors = trap();
  std::lock_guard lock(errors.mutex);
  return errors.failed.erase(display_) != 0;
}

bool X11Connection::sync() {
  XSync(display_, False);
  return !take_failure();
}

bool X11Connection::window_size(Window window, int& width, int& height) {
  Window root = 0;
  int x = 0, y = 0;
  unsigned int w = 0, h = 0, border = 0, depth = 0;
  const Status status = XGetGeometry(display_, window, &root, &x, &y, &w, &h, &border, &depth);
  // The reply comes after every earlier request, so their errors have been noted by now.
  if (take_failure() || status == 0) return false;
  width = int(w);
  height = int(h);
  return true;
}

bool X11Connection::window_attributes(Window window, XWindowAttributes& attributes) {
  const Status status = XGetWindowAttributes(display_, window, &attributes);
  return sync() && status != 0;
}

}  // namespace tgl
