// The scan-button watch: a thread that polls the camera's button and calls the host once per press.
#include "scan_watch.h"

#include "firmware.h"
#include "log_line.h"

#include <array>
#include <cerrno>
#include <system_error>

namespace tdl {
namespace {

using namespace std::chrono_literals;

// The button is polled with a pause so the USB bus is not kept busy; a press lasts far longer than this.
constexpr auto kCommandPollPause = 100ms;
constexpr auto kRegisterPollPause = 30ms;
constexpr auto kFailedPollPause = 500ms;
constexpr int kButtonRegister = 0x1005;
constexpr int kCommandButton = 17;

std::array<uint8_t, 4> button_frame() { return {0x7A, 0x20, 0x00, 0xA7}; }

}  // namespace

void ScanWatch::start(CLog* log, Camera& camera, int model, TDL_SCAN_CALLBACK callback, void* user) {
  if (poll_flag_.load() != 0) return;
  if (thread_.joinable()) thread_.join();  // a watch that ended by itself
  if (is_command_model(model)) {
    auto frame = button_frame();
    send_instruct(log, camera, kCommandButton, frame.data(), int(frame.size()));  // clears a press already pending
  }
  log_ = log;
  camera_ = &camera;
  model_ = model;
  callback_ = callback;
  user_ = user;
  armed_ = false;
  poll_flag_.exchange(1);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error& error) {
    poll_flag_ = 0;
    log_line(log, "TDL::StartDetectHardwareScan::CreateThread() error: %d", error.code().value());
  }
}

void ScanWatch::stop() {
  int running = 1;
  if (poll_flag_.compare_exchange_strong(running, 0)) {
    std::lock_guard lock(mutex_);
    wake_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

bool ScanWatch::pause(std::chrono::milliseconds time) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_for(lock, time, [this] { return poll_flag_.load() == 0; });
}

void ScanWatch::run() {
  bool failing = false;
  while (poll_flag_.load() != 0) {
    bool pressed = false;
    Status cause = 0;
    int code = poll(pressed, cause);
    if (cause == ENODEV) break;  // the camera has gone away and will not answer again
    if (code == 0) {
      if (failing) log_line(log_, "TDL::DetectHardwareScan() polling again after a failure");
      failing = false;
      if (pressed) callback_(user_);
    } else if (!failing) {
      // One line per run of failures; the watch keeps trying, since a busy camera answers again later.
      log_line(log_, "TDL::DetectHardwareScan() poll failed with %d, retrying", code);
      failing = true;
    }
    auto time = failing ? kFailedPollPause : is_command_model(model_) ? kCommandPollPause : kRegisterPollPause;
    if (!pause(std::chrono::duration_cast<std::chrono::milliseconds>(time))) break;
  }
}

int ScanWatch::poll(bool& pressed, Status& cause) {
  if (is_command_model(model_)) {
    auto frame = button_frame();
    if (int code = recv_instruct(log_, *camera_, kCommandButton, frame.data(), int(frame.size()), &cause)) return code;
    if (frame[2] == 0) return 0;
    pressed = true;
    auto clear = button_frame();
    return send_instruct(log_, *camera_, kCommandButton, clear.data(), int(clear.size()), &cause);
  }
  uint8_t value = 0;
  if (int code = read_register(log_, *camera_, "DetectHardwareScan", kButtonRegister, value, &cause)) return code;
  uint8_t bit = model_ == 1 || model_ == 9 ? 0x01 : 0x08;
  if (!(value & bit)) {
    armed_ = true;
  } else if (armed_) {
    pressed = true;
    armed_ = false;
  }
  return 0;
}

}  // namespace tdl
