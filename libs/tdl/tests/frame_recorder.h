// Collects what a frame callback receives, for tests that wait on frames from a stream thread.
#pragma once

#include <tdl/tdl.h>

#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

namespace tdl::testing {

struct ReceivedFrame {
  int format = 0;
  int width = 0;
  int height = 0;
  int64_t timestampMs = 0;
  int length = 0;
  int jpeg_width = 0;  // from the frame's own header, 0 when it is no JPEG
  int jpeg_height = 0;
  size_t digest = 0;  // of the bytes: tells pictures apart
};

class FrameRecorder {
 public:
  static void callback(int format, int width, int height, int64_t timestampMs, const uint8_t* data, int length,
                       void* user) {
    static_cast<FrameRecorder*>(user)->add(format, width, height, timestampMs, data, length);
  }

  bool wait_for(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, limit, [&] { return frames_.size() >= count; });
  }

  // Waits until a frame the test accepts has arrived.
  template <class Test>
  bool wait_for_frame(Test test, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return wait_for_frames(test, 1, limit);
  }

  // Waits until count frames the test accepts have arrived.
  template <class Test>
  bool wait_for_frames(Test test, size_t count, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, limit,
                             [&] { return size_t(std::count_if(frames_.begin(), frames_.end(), test)) >= count; });
  }

  std::vector<ReceivedFrame> frames() {
    std::lock_guard lock(mutex_);
    return frames_;
  }

  size_t count() {
    std::lock_guard lock(mutex_);
    return frames_.size();
  }

 private:
  void add(int format, int width, int height, int64_t timestampMs, const uint8_t* data, int length) {
    ReceivedFrame frame{
        format, width, height, timestampMs,
        length, 0,     0,      std::hash<std::string_view>{}({reinterpret_cast<const char*>(data), size_t(length)})};
    if (format == 0) {
      tjhandle decoder = tjInitDecompress();
      int subsampling = 0;
      int colorspace = 0;
      tjDecompressHeader3(decoder, data, (unsigned long)length, &frame.jpeg_width, &frame.jpeg_height, &subsampling,
                          &colorspace);
      tjDestroy(decoder);
    }
    std::lock_guard lock(mutex_);
    frames_.push_back(frame);
    arrived_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<ReceivedFrame> frames_;
};

}  // namespace tdl::testing
