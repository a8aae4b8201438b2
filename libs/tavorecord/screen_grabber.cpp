// The screen grabber: the display connection, the shared-memory image and the grab thread.
#include "screen_grabber.h"

#include <cerrno>
#include <chrono>
#include <system_error>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <sys/shm.h>

#include <tavorecord/tavorecord.h>

#include "log/tavo_log.h"

namespace tavorecord {

namespace {

// A server that refuses the segment (a remote display) reports it as an X error, which would end the
// process with Xlib's default handler.
bool attach_failed = false;
// Grabs the primary monitor from the X server at a steady interval on a thread of its own and
// hands each picture to a callback as BGRA rows. Start takes the monitor from the list left by the
// last count, so counting comes first. It then opens a surface, which holds the connection and the
// shared image, and launches the loop that follows display changes and grabs until Stop. While
// that loop runs it alone uses the surface; the monitor list and the stop flag are shared under
// lock_.
int note_attach_error(Display*, XErrorEvent*) {
  attach_failed = true;
  return 0;
}

// Xlib keeps one error handler for the whole process, so the caller's is put back as soon as the
// answer is in.
bool attach_segment(Display* display, XShmSegmentInfo& segment) {
  attach_failed = false;
  XErrorHandler previous = XSetErrorHandler(note_attach_error);
  const bool attached = XShmAttach(display, &segment) != 0;
  // XShmAttach only queues the request. Waiting here makes a refusal arrive while the temporary
  // handler is still set.
  XSync(display, False);
  XSetErrorHandler(previous);
  return attached && !attach_failed;
}

// Pixels go to the callback unconverted, so the screen must already use these colour masks.
bool is_bgra_visual(Display* display) {
  const int screen = DefaultScreen(display);
  const Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  return visual->c_class == TrueColor && (depth == 24 || depth == 32) && visual->red_mask == 0xff0000 &&
         visual->green_mask == 0x00ff00 && visual->blue_mask == 0x0000ff;
}

// A grab outside the root window is an X error that would end the process: a monitor must lie on it.
bool lies_on_root(Display* display, const Monitor& area) {
  const int screen = DefaultScreen(display);
  // A 1920-wide monitor at x 1920 ends at 3840: it fits a root 3840 wide and is refused on one
  // 2560 wide.
  return area.width > 0 && area.height > 0 && area.x >= 0 && area.y >= 0 &&
         area.x + area.width <= DisplayWidth(display, screen) && area.y + area.height <= DisplayHeight(display, screen);
}

}  // namespace

bool TavoMirage::IsInstalled() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

// Asks the server without holding lock_, then swaps the new list in. With no display the list
// becomes empty and the count is 0.
int TavoMirage::CountMonitors() {
  std::vector<Monitor> monitors;
  if (Display* display = XOpenDisplay(nullptr)) {
    monitors = counted_monitors(display);
    XCloseDisplay(display);
  }
  std::lock_guard lock(lock_);
  monitors_ = std::move(monitors);
  return int(monitors_.size());
}

int TavoMirage::Attach() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return RECORD_ERROR_DISPLAY_SETTINGS;
  XCloseDisplay(display);
  CountMonitors();
  return 0;
}

// Comes from the last count, and is 0 when that found no monitor.
int TavoMirage::width() const {
  std::lock_guard lock(lock_);
  const Monitor* primary = primary_monitor(monitors_);
  return primary == nullptr ? 0 : primary->width;
}

int TavoMirage::height() const {
  std::lock_guard lock(lock_);
  const Monitor* primary = primary_monitor(monitors_);
  return primary == nullptr ? 0 : primary->height;
}

// Owns the connection, the image and the memory segment. The image goes before the connection is
// closed, because detaching the segment needs the connection.
struct TavoMirage::Surface {
  Display* display = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  bool shared = false;
  int randr_event_base = -1;

  ~Surface() {
    free_image();
    if (display != nullptr) XCloseDisplay(display);
  }

  // Works on a half-built image as well: each part is released only if it was made, and everything
  // is reset so that make_image can run again.
  void free_image() {
    if (shared) XShmDetach(display, &segment);
    shared = false;
    if (image != nullptr) {
      // XDestroyImage would free this pointer as heap memory, but it belongs to the shared segment
      // and is let go by shmdt.
      image->data = nullptr;
      XDestroyImage(image);
      image = nullptr;
    }
    if (segment.shmaddr != nullptr) shmdt(segment.shmaddr);
    segment = {};
  }

  // Display changes arrive as RandR events on this connection.
  void watch_display_changes() {
    int error_base = 0;
    if (!XRRQueryExtension(display, &randr_event_base, &error_base)) {
      randr_event_base = -1;
      return;
    }
    XRRSelectInput(display, DefaultRootWindow(display), RRScreenChangeNotifyMask);
  }

  bool has_display_change() {
    bool changed = false;
    // Empties the whole event queue, so that several changes in a row lead to one rebuild.
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (randr_event_base >= 0 && event.type == randr_event_base + RRScreenChangeNotify) {
        // Updates the screen size that Xlib caches; lies_on_root would otherwise test the new
        // monitor against the old size.
        XRRUpdateConfiguration(&event);
        changed = true;
      }
    }
    return changed;
  }

  // 0 or -23. Without MIT-SHM there is no image: each grab copies through XGetImage.
  int make_image(const Monitor& area) {
    if (!is_bgra_visual(display) || !lies_on_root(display, area)) return RECORD_ERROR_MAP_SCREEN;
    if (!XShmQueryExtension(display)) return 0;
    const int screen = DefaultScreen(display);
    image = XShmCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)), ZPixmap,
                            nullptr, &segment, unsigned(area.width), unsigned(area.height));
    // The callback gets no row length, so rows must be exactly width x 4 bytes with no padding.
    if (image == nullptr || image->bits_per_pixel != 32 || image->bytes_per_line != area.width * 4) {
      return RECORD_ERROR_MAP_SCREEN;
    }
    segment.shmid =
        shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * std::size_t(area.height), IPC_CREAT | 0600);
    if (segment.shmid < 0) return RECORD_ERROR_MAP_SCREEN;
    segment.shmaddr = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    // Marked for removal at once: the segment goes away with the last detach, even after a crash.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (segment.shmaddr == reinterpret_cast<char*>(-1)) {
      // shmat reports failure as -1, not null. Cleared here so that free_image does not try to
      // detach it.
      segment.shmaddr = nullptr;
      return RECORD_ERROR_MAP_SCREEN;
    }
    image->data = segment.shmaddr;
    segment.readOnly = False;
    if (!attach_segment(display, segment)) return RECORD_ERROR_MAP_SCREEN;
    // Set only after the server has accepted the segment: it selects the shared path in grab and
    // tells free_image to detach.
    shared = true;
    return 0;
  }
};

TavoMirage::TavoMirage() = default;

std::vector<Monitor> TavoMirage::counted_monitors(_XDisplay* display) const {
  std::vector<Monitor> monitors = source_(display);
  if (monitors.size() > std::size_t(max_monitors)) monitors.resize(max_monitors);
  return monitors;
}

TavoMirage::~TavoMirage() { Stop(); }

int TavoMirage::Start(GRAB_CALLBACK callback, void* user) {
  Stop();
  {
    std::lock_guard lock(lock_);
    const Monitor* primary = primary_monitor(monitors_);
    if (primary == nullptr) return RECORD_ERROR_MAP_SCREEN;
    // Copied under the lock, so that a later count does not move the area being grabbed.
    area_ = *primary;
  }
  callback_ = callback;
  user_ = user;
  surface_ = std::make_unique<Surface>();
  surface_->display = XOpenDisplay(nullptr);
  if (surface_->display == nullptr) {
    surface_.reset();
    TavoLog::Print(log_, "CreateDC() fail");
    return RECORD_ERROR_DEVICE_CONTEXT;
  }
  if (const int result = surface_->make_image(area_); result != 0) {
    surface_.reset();
    TavoLog::Print(log_, "ExtEscape() fail, error: %d", result);
    return result;
  }
  surface_->watch_display_changes();
  stopping_ = false;
  display_changed_ = false;
  // Set before the thread exists; set afterwards, it could overwrite the false that a quickly
  // ending run leaves.
  grabbing_ = true;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error& error) {
    grabbing_ = false;
    surface_.reset();
    return error.code().value();
  }
  return 0;
}

// The pixels are valid only during the callback: the next grab overwrites the shared image, and
// the fallback copy is destroyed right after the call.
bool TavoMirage::grab() {
  Display* display = surface_->display;
  const Window root = DefaultRootWindow(display);
  if (surface_->shared) {
    if (!XShmGetImage(display, root, surface_->image, area_.x, area_.y, AllPlanes)) return false;
    callback_(area_.width, area_.height, reinterpret_cast<const uint8_t*>(surface_->image->data), user_);
    return true;
  }
  XImage* copy =
      XGetImage(display, root, area_.x, area_.y, unsigned(area_.width), unsigned(area_.height), AllPlanes, ZPixmap);
  if (copy == nullptr) return false;
  // A copy with another layout is skipped without a callback, yet still counts as a grab.
  if (copy->bits_per_pixel == 32 && copy->bytes_per_line == area_.width * 4) {
    callback_(area_.width, area_.height, reinterpret_cast<const uint8_t*>(copy->data), user_);
  }
  XDestroyImage(copy);
  return true;
}

// Runs on the grab thread between two grabs: recounts the monitors, publishes the list and
// rebuilds the image for the new primary. False means that nothing can be grabbed any more, and
// the loop ends.
bool TavoMirage::follow_display_change() {
  std::vector<Monitor> monitors = counted_monitors(surface_->display);
  const Monitor* primary = primary_monitor(monitors);
  // Copied out because primary points into the vector that is about to be moved into the shared
  // list.
  const Monitor area = primary == nullptr ? Monitor{} : *primary;
  {
    std::lock_guard lock(lock_);
    monitors_ = std::move(monitors);
  }
  surface_->free_image();
  if (area.width <= 0 || area.height <= 0) {
    TavoLog::Print(log_, "display change: no monitor left, grabbing stops");
    return false;
  }
  area_ = area;
  if (const int result = surface_->make_image(area_); result != 0) {
    TavoLog::Print(log_, "ExtEscape() fail, error: %d", result);
    return false;
  }
  return true;
}

void TavoMirage::run() {
  // Ticks on the monotonic clock: a slow grab delays the next tick, and ticks never overlap.
  auto next = std::chrono::steady_clock::now();
  std::unique_lock lock(lock_);
  bool has_monitor = true;
  while (!stopping_) {
    // Released while grabbing, so that Stop and the size queries need not wait for a grab or its
    // callback.
    lock.unlock();
    const bool changed = surface_->has_display_change() || display_changed_.exchange(false);
    if (changed && !follow_display_change()) {
      has_monitor = false;
      break;
    }
    if (grab_hook_) grab_hook_();
    grab();
    lock.lock();
    // Ticks missed during a slow grab are dropped rather than caught up in a burst.
    const auto now = std::chrono::steady_clock::now();
    // If the interval were 100 ms, a grab due at 0 and done at 250 would move the next tick
    // through 100 and 200 to 300.
    do {
      next += grab_interval;
    } while (next < now);
    // Wakes early when a stop is asked for, without waiting for the tick.
    wake_.wait_until(lock, next, [this] { return stopping_; });
  }
  // A grab stalled by a loaded machine may lie long before the stop: the closing one shows the
  // screen at the stop, so that the picture lasts as long as the sound.
  if (has_monitor) {
    // The loop ends with the lock held, while the break leaves it already released; so it is
    // unlocked only on this path.
    lock.unlock();
    grab();
  }
  grabbing_ = false;
  TavoLog::Print(log_, "WndThread() exit");
}

// Returns only after the closing grab, and no callback runs after that. It must not be called from
// the callback, since a thread cannot join itself.
void TavoMirage::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(lock_);
    // Changed under the lock, so that the loop cannot miss the wake-up between testing the flag
    // and going to sleep.
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  // Destroyed only after the join, as the thread uses the surface up to its last grab.
  surface_.reset();
}

}  // namespace tavorecord
