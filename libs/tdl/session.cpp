#include "session.h"

#include <win/messages.h>

#include <ctime>

namespace tdl {

int64_t clockMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void Session::setNotify(HWND window, UINT message) {
  std::lock_guard lock(eventMutex_);
  notifyWindow_ = window;
  notifyMessage_ = message;
}

void Session::attachCamera(std::unique_ptr<Camera> camera, Branch video) {
  camera_ = std::move(camera);
  video_ = video;
}

void Session::attachStill(Branch still) {
  second_ = still;
  hasStill_ = true;
}

void Session::attachMicrophone(std::unique_ptr<Microphone> microphone, Branch audio) {
  microphone_ = std::move(microphone);
  second_ = audio;
}

void Session::deliver(const Branch& branch, const uint8_t* data, int length) {
  if (delivering_ && branch.callback)
    branch.callback(branch.format, branch.width, branch.height, clockMs(), data, length, branch.user);
}

void Session::raiseEvent(int code) {
  std::lock_guard lock(eventMutex_);
  events_.push_back(code);
  if (notifyWindow_) win::post_message(notifyWindow_, notifyMessage_, 0, 0);
}

Status Session::startStreams() {
  auto lost = [this] { raiseEvent(deviceLostEvent); };
  auto still = [this] { stillRequested_ = true; };
  Status status = camera_->startStream(
      [this](const uint8_t* data, int length) {
        deliver(video_, data, length);
        if (hasStill_ && stillRequested_.exchange(false)) deliver(second_, data, length);
      },
      lost, still);
  if (status == 0 && microphone_) {
    status =
        microphone_->startStream([this](const uint8_t* data, int length) { deliver(second_, data, length); }, lost);
    if (status != 0) camera_->stopStream();
  }
  streaming_ = status == 0;
  return status;
}

Status Session::run() {
  if (!camera_) return ENODEV;
  if (!streaming_)
    if (Status status = startStreams()) return status;
  delivering_ = true;
  return 0;
}

Status Session::pause() {
  if (!camera_) return ENODEV;
  delivering_ = false;
  return streaming_ ? 0 : startStreams();
}

Status Session::stop() {
  delivering_ = false;
  if (!streaming_) return 0;
  streaming_ = false;
  Status status = camera_->stopStream();
  if (microphone_) {
    Status microphoneStatus = microphone_->stopStream();
    if (status == 0) status = microphoneStatus;
  }
  return status;
}

void Session::close() {
  stop();
  camera_.reset();
  microphone_.reset();
  video_ = {};
  second_ = {};
  hasStill_ = false;
  stillRequested_ = false;
  setNotify(nullptr, 0);
}

bool Session::takeDeviceLost() {
  std::lock_guard lock(eventMutex_);
  bool lost = false;
  for (int code : events_) lost = lost || code == deviceLostEvent;
  events_.clear();
  return lost;
}

}  // namespace tdl
