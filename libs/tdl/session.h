// An open camera (and microphone) with its delivery branches: what the capture graph is on Windows.
#pragma once

#include "backend.h"

#include <tdl/tdl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace tdl {

// The graph event a lost device raises.
constexpr int kDeviceLostEvent = 31;

// One receiver: what a branch reports with every sample.
struct Branch {
  int format = 0;
  int width = 0;
  int height = 0;
  TDL_FRAME_CALLBACK callback = nullptr;
  void* user = nullptr;
};

enum class GraphState {
  stopped,
  paused,
  running
};

class Session {
 public:
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() { close(); }

  void set_notify(HWND window, UINT message);
  void attach_camera(std::unique_ptr<Camera> camera, Branch video);
  void attach_still(Branch still);
  void attach_microphone(std::unique_ptr<Microphone> microphone, Branch audio);

  Camera* camera() const { return camera_.get(); }
  bool is_open() const { return camera_ != nullptr; }

  // Each returns the back end's status of the first step that failed.
  Status run();
  Status pause();
  Status stop();
  void close();

  // Takes every pending event; true when one of them was a device loss.
  bool take_device_lost();

 private:
  Status start_streams();
  void deliver(const Branch& branch, const uint8_t* data, int length);
  void raise_event(int code);

  std::unique_ptr<Camera> camera_;
  std::unique_ptr<Microphone> microphone_;
  Branch video_;
  Branch second_;  // still or audio
  std::atomic<bool> has_still_{false};
  std::atomic<bool> still_requested_{false};
  std::atomic<bool> delivering_{false};
  bool streaming_ = false;

  std::mutex event_mutex_;
  std::vector<int> events_;
  HWND notify_window_ = nullptr;
  UINT notify_message_ = 0;
};

// Milliseconds of the monotonic clock: the time stamp every sample gets at delivery.
int64_t clock_ms();

}  // namespace tdl
