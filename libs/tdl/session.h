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
constexpr int deviceLostEvent = 31;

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

  void setNotify(HWND window, UINT message);
  void attachCamera(std::unique_ptr<Camera> camera, Branch video);
  void attachStill(Branch still);
  void attachMicrophone(std::unique_ptr<Microphone> microphone, Branch audio);

  Camera* camera() const { return camera_.get(); }
  bool isOpen() const { return camera_ != nullptr; }

  // Each returns the back end's status of the first step that failed.
  Status run();
  Status pause();
  Status stop();
  void close();

  // Takes every pending event; true when one of them was a device loss.
  bool takeDeviceLost();

 private:
  Status startStreams();
  void deliver(const Branch& branch, const uint8_t* data, int length);
  void raiseEvent(int code);

  std::unique_ptr<Camera> camera_;
  std::unique_ptr<Microphone> microphone_;
  Branch video_;
  Branch second_;  // still or audio
  std::atomic<bool> hasStill_{false};
  std::atomic<bool> stillRequested_{false};
  std::atomic<bool> delivering_{false};
  bool streaming_ = false;

  std::mutex eventMutex_;
  std::vector<int> events_;
  HWND notifyWindow_ = nullptr;
  UINT notifyMessage_ = 0;
};

// Milliseconds of the monotonic clock: the time stamp every sample gets at delivery.
int64_t clockMs();

}  // namespace tdl
