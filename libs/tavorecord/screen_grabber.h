// The screen grabber of the screen recorder: the primary monitor of the X11 display, taken through
// a shared-memory image about 15 times a second on a thread of its own and handed in place to a
// grab callback.
#pragma once

#include <condition_variable>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "monitors.h"

class TavoLog;

namespace tavorecord {

// The time between grabs: about 15 a second.
inline constexpr std::chrono::milliseconds grab_interval{66};

// void (width, height, BGRA rows of width x 4 bytes, user), on the grab thread.
using GRAB_CALLBACK = void (*)(int width, int height, const uint8_t* screen, void* user);

// Where the monitors come from: RandR by default; tests stand in monitor layouts Xvfb cannot make.
using MonitorSource = std::function<std::vector<Monitor>(_XDisplay* display)>;

class TavoMirage {
 public:
  TavoMirage();
  ~TavoMirage();
  TavoMirage(const TavoMirage&) = delete;
  TavoMirage& operator=(const TavoMirage&) = delete;

  void set_log(TavoLog* log) { log_ = log; }
  // Runs on the grab thread before each grab, so that a test can slow the grabs down.
  void set_grab_hook(std::function<void()> hook) { grab_hook_ = std::move(hook); }
  void set_monitor_source(MonitorSource source) { source_ = std::move(source); }
  // Handled on the grab thread before its next grab, as RandR's change events are.
  void notify_display_change() { display_changed_ = true; }
  // False once a display change has left no monitor, or when not started.
  bool is_grabbing() const { return grabbing_; }

  // Whether the display named by DISPLAY can be opened.
  bool IsInstalled();
  // Counts the monitors again and keeps them; 0 when the display cannot be opened.
  int CountMonitors();
  // Re-reads the primary size: 0, or -29 when the display cannot be opened.
  int Attach();
  // The recorded frame size: the primary monitor's, 0 x 0 without one.
  int width() const;
  int height() const;

  // 0, -24, -23 or a system error number.
  int Start(GRAB_CALLBACK callback, void* user);
  // Ends the grabs with one more, of the screen as the stop finds it, unless no monitor is left.
  void Stop();

 private:
  struct Surface;

  bool grab();
  std::vector<Monitor> counted_monitors(_XDisplay* display) const;
  bool follow_display_change();
  void run();

  TavoLog* log_ = nullptr;
  MonitorSource source_ = read_monitors;
  std::vector<Monitor> monitors_;  // under lock_ while the grab thread runs
  GRAB_CALLBACK callback_ = nullptr;
  void* user_ = nullptr;
  std::function<void()> grab_hook_;

  Monitor area_{};
  std::unique_ptr<Surface> surface_;  // the grab thread's display connection and image

  std::thread thread_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::atomic<bool> display_changed_{false};
  std::atomic<bool> grabbing_{false};
};

}  // namespace tavorecord
