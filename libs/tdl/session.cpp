// An open camera (and microphone) with its delivery branches, its preview state and its device events.
#include "session.h"

#include <win/messages.h>

#include <ctime>

namespace tdl {

// Runs an open camera with an optional microphone and passes their samples to the host's
// callbacks. The back-end streams feed deliver(), which drops samples while delivering_ is false,
// so pausing leaves the devices streaming. Device events take another path: they are queued under
// event_mutex_, a window message prompts the host, and take_device_lost() drains the queue. Camera
// and branches must be attached before run() or pause() starts the streams.
int64_t clock_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void Session::set_notify(HWND window, UINT message) {
  std::lock_guard lock(event_mutex_);
  notify_window_ = window;
  notify_message_ = message;
}

void Session::attach_camera(std::unique_ptr<Camera> camera, Branch video) {
  camera_ = std::move(camera);
  video_ = video;
}

void Session::attach_still(Branch still) {
  second_ = still;
  has_still_ = true;
}

void Session::attach_microphone(std::unique_ptr<Microphone> microphone, Branch audio) {
  microphone_ = std::move(microphone);
  second_ = audio;
}

void Session::deliver(const Branch& branch, const uint8_t* data, int length) {
  if (delivering_ && branch.callback)
    branch.callback(branch.format, branch.width, branch.height, clock_ms(), data, length, branch.user);
}

void Session::raise_event(int code) {
  std::lock_guard lock(event_mutex_);
  events_.push_back(code);
  // Posted under the lock, so set_notify cannot swap the window between the check and the post.
  if (notify_window_) win::post_message(notify_window_, notify_message_, 0, 0);
}

Status Session::start_streams() {
  auto lost = [this] { raise_event(kDeviceLostEvent); };
  auto still = [this] { still_requested_ = true; };
  Status status = camera_->start_stream(
      [this](const uint8_t* data, int length) {
        deliver(video_, data, length);
        // A still is the next video frame delivered a second time. The exchange makes one request
        // yield one image, and has_still_ keeps pictures away from second_ when that branch holds
        // audio.
        if (has_still_ && still_requested_.exchange(false)) deliver(second_, data, length);
      },
      lost, still);
  if (status == 0 && microphone_) {
    status =
        microphone_->start_stream([this](const uint8_t* data, int length) { deliver(second_, data, length); }, lost);
    // Both streams start or neither does: a microphone that fails takes the camera down with it.
    if (status != 0) camera_->stop_stream();
  }
  streaming_ = status == 0;
  return status;
}

Status Session::run() {
  if (!camera_) return ENODEV;
  if (!streaming_)
    if (Status status = start_streams()) return status;
  delivering_ = true;
  return 0;
}

Status Session::pause() {
  if (!camera_) return ENODEV;
  delivering_ = false;
  // Pausing a stopped session starts the streams with delivery off, so a later run() only has to
  // set the flag.
  return streaming_ ? 0 : start_streams();
}

Status Session::stop() {
  delivering_ = false;
  if (!streaming_) return 0;
  streaming_ = false;
  Status status = camera_->stop_stream();
  if (microphone_) {
    Status microphone_status = microphone_->stop_stream();
    if (status == 0) status = microphone_status;
  }
  return status;
}

void Session::close() {
  // Comes first because the stream callbacks use this object's branches, which are cleared below.
  stop();
  camera_.reset();
  microphone_.reset();
  video_ = {};
  second_ = {};
  has_still_ = false;
  still_requested_ = false;
  set_notify(nullptr, 0);
}

bool Session::take_device_lost() {
  std::lock_guard lock(event_mutex_);
  bool lost = false;
  for (int code : events_) lost = lost || code == kDeviceLostEvent;
  events_.clear();
  return lost;
}

}  // namespace tdl
