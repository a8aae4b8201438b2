// Memory-mapped streaming from a V4L2 capture node: the driver's buffers go to the sink in place.
#pragma once

#include "backend.h"
#include "capture_thread.h"
#include "v4l2/io.h"

namespace tdl::v4l2 {

class Stream {
 public:
  static constexpr int kBufferCount = 4;

  // button_fd: the camera's still-button input device, or -1.
  Stream(DeviceIo& io, int fd, int button_fd) : io_(io), fd_(fd), button_fd_(button_fd) {}
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() { stop(); }

  Status start(SampleSink samples, LossSink lost, TriggerSink still);
  Status stop();

 private:
  DeviceIo& io_;
  int fd_;
  int button_fd_;
  bool streaming_ = false;
  CaptureThread thread_;
};

}  // namespace tdl::v4l2
