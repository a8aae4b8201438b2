// The screen grabber: the display connection, the shared-memory image and the grab thread.
#include "screen_grabber.h"

#include <cerrno>
#include <chrono>
#include <system_error>

#include <X11/Xutil.h>

#include <tavorecord/tavorecord.h>

#include "log/tavo_log.h"

namespace tavorecord {

namespace {

constexpr auto grab_interval = std::chrono::milliseconds(66);

// A server that refuses the segment (a remote display) reports it as an X error, which would end the
// process with Xlib's default handler.
bool attach_failed = false;
int note_attach_error(Display*, XErrorEvent*) {
  attach_failed = true;
  return 0;
}

bool attach_segment(Display* display, XShmSegmentInfo& segment) {
  attach_failed = false;
  XErrorHandler previous = XSetErrorHandler(note_attach_error);
  const bool attached = XShmAttach(display, &segment) != 0;
  XSync(display, False);
  XSetErrorHandler(previous);
  return attached && !attach_failed;
}

bool is_bgra_visual(Display* display) {
  const int screen = DefaultScreen(display);
  const Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  return visual->c_class == TrueColor && (depth == 24 || depth == 32) && visual->red_mask == 0xff0000 &&
         visual->green_mask == 0x00ff00 && visual->blue_mask == 0x0000ff;
}

}  // namespace

bool TavoMirage::IsInstalled() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

int TavoMirage::CountMonitors() {
  monitors_.clear();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0;
  monitors_ = read_monitors(display);
  XCloseDisplay(display);
  return int(monitors_.size());
}

int TavoMirage::Attach() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return RECORD_ERROR_DISPLAY_SETTINGS;
  monitors_ = read_monitors(display);
  XCloseDisplay(display);
  return 0;
}

int TavoMirage::width() const {
  const Monitor* primary = primary_monitor(monitors_);
  return primary == nullptr ? 0 : primary->width;
}

int TavoMirage::height() const {
  const Monitor* primary = primary_monitor(monitors_);
  return primary == nullptr ? 0 : primary->height;
}

int TavoMirage::Start(GRAB_CALLBACK callback, void* user) {
  Stop();
  const Monitor* primary = primary_monitor(monitors_);
  if (primary == nullptr) return RECORD_ERROR_MAP_SCREEN;
  area_ = *primary;
  callback_ = callback;
  user_ = user;
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) {
    TavoLog::Print(log_, "CreateDC() fail");
    return RECORD_ERROR_DEVICE_CONTEXT;
  }
  if (const int result = make_image(); result != 0) {
    TavoLog::Print(log_, "ExtEscape() fail, error: %d", result);
    free_image();
    XCloseDisplay(display_);
    display_ = nullptr;
    return result;
  }
  stopping_ = false;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error& error) {
    free_image();
    XCloseDisplay(display_);
    display_ = nullptr;
    return error.code().value();
  }
  return 0;
}

int TavoMirage::make_image() {
  if (!is_bgra_visual(display_)) return RECORD_ERROR_MAP_SCREEN;
  const int screen = DefaultScreen(display_);
  if (!XShmQueryExtension(display_)) return 0;  // each grab then copies through XGetImage
  image_ = XShmCreateImage(display_, DefaultVisual(display_, screen), unsigned(DefaultDepth(display_, screen)), ZPixmap,
                           nullptr, &segment_, unsigned(area_.width), unsigned(area_.height));
  if (image_ == nullptr || image_->bits_per_pixel != 32 || image_->bytes_per_line != area_.width * 4) {
    return RECORD_ERROR_MAP_SCREEN;
  }
  segment_.shmid =
      shmget(IPC_PRIVATE, std::size_t(image_->bytes_per_line) * std::size_t(area_.height), IPC_CREAT | 0600);
  if (segment_.shmid < 0) return RECORD_ERROR_MAP_SCREEN;
  segment_.shmaddr = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
  // Marked for removal at once: the segment goes away with the last detach, even after a crash.
  shmctl(segment_.shmid, IPC_RMID, nullptr);
  if (segment_.shmaddr == reinterpret_cast<char*>(-1)) {
    segment_.shmaddr = nullptr;
    return RECORD_ERROR_MAP_SCREEN;
  }
  image_->data = segment_.shmaddr;
  segment_.readOnly = False;
  if (!attach_segment(display_, segment_)) return RECORD_ERROR_MAP_SCREEN;
  shared_ = true;
  return 0;
}

void TavoMirage::free_image() {
  if (shared_) XShmDetach(display_, &segment_);
  shared_ = false;
  if (image_ != nullptr) {
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
  }
  if (segment_.shmaddr != nullptr) shmdt(segment_.shmaddr);
  segment_ = {};
}

bool TavoMirage::grab() {
  const Window root = DefaultRootWindow(display_);
  if (shared_) {
    if (!XShmGetImage(display_, root, image_, area_.x, area_.y, AllPlanes)) return false;
    callback_(area_.width, area_.height, reinterpret_cast<const uint8_t*>(image_->data), user_);
    return true;
  }
  XImage* copy =
      XGetImage(display_, root, area_.x, area_.y, unsigned(area_.width), unsigned(area_.height), AllPlanes, ZPixmap);
  if (copy == nullptr) return false;
  if (copy->bits_per_pixel == 32 && copy->bytes_per_line == area_.width * 4) {
    callback_(area_.width, area_.height, reinterpret_cast<const uint8_t*>(copy->data), user_);
  }
  XDestroyImage(copy);
  return true;
}

void TavoMirage::run() {
  // Ticks on the monotonic clock: a slow grab delays the next tick, and ticks never overlap.
  auto next = std::chrono::steady_clock::now();
  std::unique_lock lock(lock_);
  while (!stopping_) {
    lock.unlock();
    if (grab_hook_) grab_hook_();
    grab();
    lock.lock();
    next += grab_interval;
    const auto now = std::chrono::steady_clock::now();
    if (next < now) next = now;
    wake_.wait_until(lock, next, [this] { return stopping_; });
  }
}

void TavoMirage::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  free_image();
  XCloseDisplay(display_);
  display_ = nullptr;
}

}  // namespace tavorecord
