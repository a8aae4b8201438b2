// Memory-mapped streaming from a V4L2 capture node: the driver's buffers go to the sink in place.
#include "v4l2/stream.h"

#include <linux/input.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

namespace tdl::v4l2 {
namespace {

constexpr int kWaitStepMs = 100;
constexpr int kFailurePauseMs = 10;

struct MappedBuffer {
  void* start = nullptr;
  size_t length = 0;
};

// The mapped buffers belong to the delivery loop, so they stay valid for as long as the loop runs,
// also when a stalled device made the owner give up waiting for it.
struct StreamLoop {
  DeviceIo& io;
  int fd;
  int button_fd;
  std::vector<MappedBuffer> buffers;
  SampleSink samples;
  LossSink lost;
  TriggerSink still;

  ~StreamLoop() {
    for (const MappedBuffer& buffer : buffers) io.munmap(buffer.start, buffer.length);
  }

  bool device_gone(const std::atomic<bool>& stopping) {
    if (!stopping) lost();
    return false;
  }

  // poll() and DQBUF fail both when the camera is unplugged and for passing reasons; only the driver's
  // answer to a plain query tells them apart.
  bool failed(const std::atomic<bool>& stopping) {
    v4l2_capability capability{};
    if (io.ioctl(fd, VIDIOC_QUERYCAP, &capability) != 0 && errno == ENODEV) return device_gone(stopping);
    std::this_thread::sleep_for(std::chrono::milliseconds(kFailurePauseMs));
    return true;
  }

  // A press of the still button asks for the next frame as a still.
  void take_button_presses(const std::atomic<bool>& stopping) {
    input_event events[8];
    long length = 0;
    while (button_fd >= 0 && (length = io.read(button_fd, events, sizeof events)) > 0)
      for (size_t i = 0; i < size_t(length) / sizeof(input_event); ++i)
        if (events[i].type == EV_KEY && events[i].code == KEY_CAMERA && events[i].value == 1 && !stopping) still();
  }

  bool step(const std::atomic<bool>& stopping) {
    take_button_presses(stopping);
    int ready = io.wait_readable(fd, kWaitStepMs);
    if (ready == 0) return true;
    if (ready < 0) return failed(stopping);
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (io.ioctl(fd, VIDIOC_DQBUF, &buffer) != 0) return errno == EAGAIN || failed(stopping);
    // A buffer the driver marks as damaged, or one left empty, carries no frame.
    bool is_frame = buffer.index < buffers.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR) && buffer.bytesused > 0;
    if (is_frame && !stopping) samples(static_cast<const uint8_t*>(buffers[buffer.index].start), int(buffer.bytesused));
    if (io.ioctl(fd, VIDIOC_QBUF, &buffer) != 0) return failed(stopping);
    return true;
  }
};

// Asks the driver for `count` buffers; `count` becomes what it granted. 0 frees them.
Status request_buffers(DeviceIo& io, int fd, uint32_t& count) {
  v4l2_requestbuffers request{};
  request.count = count;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  if (io.ioctl(fd, VIDIOC_REQBUFS, &request) != 0) return errno;
  count = request.count;
  return 0;
}

Status free_buffers(DeviceIo& io, int fd) {
  uint32_t none = 0;
  return request_buffers(io, fd, none);
}

Status map_and_queue(DeviceIo& io, int fd, StreamLoop& loop) {
  uint32_t count = Stream::kBufferCount;
  if (Status status = request_buffers(io, fd, count)) return status;
  if (count == 0) return ENOMEM;
  for (uint32_t index = 0; index < count; ++index) {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = index;
    if (io.ioctl(fd, VIDIOC_QUERYBUF, &buffer) != 0) return errno;
    void* start = io.mmap(buffer.length, fd, long(buffer.m.offset));
    if (!start) return errno ? errno : ENOMEM;
    loop.buffers.push_back({start, buffer.length});
    if (io.ioctl(fd, VIDIOC_QBUF, &buffer) != 0) return errno;
  }
  return 0;
}

}  // namespace

Status Stream::start(SampleSink samples, LossSink lost, TriggerSink still) {
  stop();
  auto loop = std::make_shared<StreamLoop>(
      StreamLoop{io_, fd_, button_fd_, {}, std::move(samples), std::move(lost), std::move(still)});
  Status status = map_and_queue(io_, fd_, *loop);
  v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (status == 0 && io_.ioctl(fd_, VIDIOC_STREAMON, &type) != 0) status = errno;
  if (status != 0) {
    loop.reset();
    free_buffers(io_, fd_);
    return status;
  }
  streaming_ = true;
  thread_.start([loop](const std::atomic<bool>& stopping) { return loop->step(stopping); });
  return 0;
}

Status Stream::stop() {
  if (!streaming_) return 0;
  streaming_ = false;
  Status status = thread_.stop();
  v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  io_.ioctl(fd_, VIDIOC_STREAMOFF, &type);
  if (status == 0) free_buffers(io_, fd_);
  return status;
}

}  // namespace tdl::v4l2
