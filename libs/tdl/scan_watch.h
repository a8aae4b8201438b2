// The scan-button watch: a thread that polls the camera's button and calls the host once per press.
#pragma once

#include "backend.h"

#include <tdl/tdl.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tdl {

class ScanWatch {
 public:
  ScanWatch() = default;
  ScanWatch(const ScanWatch&) = delete;
  ScanWatch& operator=(const ScanWatch&) = delete;
  ~ScanWatch() { stop(); }

  static bool is_command_model(int model) { return model == 13 || model == 14 || model == 17; }
  static bool is_register_model(int model) { return (model >= 1 && model <= 4) || (model >= 9 && model <= 12); }

  // The camera stays valid until stop() returns. A watch that already runs is left as it is.
  void start(CLog* log, Camera& camera, int model, TDL_SCAN_CALLBACK callback, void* user);
  // Ends the watch and waits for its thread (at most one poll).
  void stop();

 private:
  void run();
  // One poll: 0, or the failing request's code with the back end's status in `cause`.
  int poll(bool& pressed, Status& cause);
  bool pause(std::chrono::milliseconds time);

  CLog* log_ = nullptr;
  Camera* camera_ = nullptr;
  int model_ = 0;
  TDL_SCAN_CALLBACK callback_ = nullptr;
  void* user_ = nullptr;
  bool armed_ = false;
  std::atomic<int> poll_flag_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

}  // namespace tdl
