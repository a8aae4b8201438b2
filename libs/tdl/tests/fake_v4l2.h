// A recorded V4L2 world for the back end's tests: sysfs files, capture nodes that answer the ioctls a
// UVC camera answers, and the USB descriptors of a real UVC 1.00 camera layout.
#pragma once

#include "v4l2/io.h"

#include <linux/input.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tdl::testing {

struct UvcLayout {
  bool firmware_unit = true;
  bool controller_unit = true;
  uint8_t still_capture_method = 0;
  bool still_frame_descriptor = false;
};

// Device descriptor, then one configuration: interface association, video control interface (header,
// camera terminal, processing unit, the vendor extension units, output terminal, interrupt endpoint),
// video streaming interface (input header, MJPEG format and frames, optional still frame), alternate setting.
std::string uvc_descriptors(const UvcLayout& layout);
constexpr int kFirmwareUnitId = 4;
constexpr int kControllerUnitId = 6;

struct XuRequest {
  int unit;
  int selector;
  int query;
  std::vector<uint8_t> bytes;
};

struct FakeNode {
  std::string card = "USB Document Camera";
  uint32_t device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
  std::vector<std::pair<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>>> formats;
  v4l2_pix_format current{};
  v4l2_fract per_frame{1, 30};
  std::map<uint32_t, std::pair<v4l2_queryctrl, int>> controls;
  std::set<std::pair<uint32_t, int>> refused_values;
  std::vector<std::pair<uint32_t, int>> control_writes;

  std::set<int> units;                            // extension unit ids the driver knows
  std::map<std::pair<int, int>, int> xu_lengths;  // (unit, selector) -> control length
  std::vector<XuRequest> xu_requests;
  std::function<void(int unit, int selector, uint8_t* data, int size)> xu_reply;

  std::vector<std::string> frames;
  bool gone = false;
  int passing_errors = 0;  // dequeues that fail with EIO before the next one works
  std::vector<std::vector<uint8_t>> buffers;
  std::deque<uint32_t> queued;
  bool streaming = false;
  size_t served = 0;
  int mapped = 0;
};

class FakeIo final : public v4l2::DeviceIo {
 public:
  // A UVC camera at /dev/video<index> with its USB device folder in sysfs.
  void add_usb_camera(int index, FakeNode node, const std::string& vendor, const std::string& product,
                      const std::string& serial, const std::string& descriptors, int interface_number = 0);
  void add_plain_node(int index, FakeNode node);
  FakeNode& node(int index);

  // The camera's still-button input device at /dev/input/<event> under the node's interface.
  void add_button(int index, const std::string& event);
  void press_button(const std::string& event, int value);

  int open(const std::string& path) override;
  int open_input(const std::string& path) override;
  long read(int fd, void* buffer, size_t length) override;
  int close(int fd) override;
  int ioctl(int fd, unsigned long request, void* argument) override;
  void* mmap(size_t length, int fd, long offset) override;
  int munmap(void* address, size_t length) override;
  int wait_readable(int fd, int timeout_ms) override;
  std::optional<std::string> read_file(const std::string& path) override;
  std::vector<std::string> list_folder(const std::string& path) override;

  std::map<std::string, std::string> files;
  std::mutex mutex;

 private:
  int fail(int error);
  int answer(FakeNode& node, unsigned long request, void* argument);
  int extension_unit(FakeNode& node, uvc_xu_control_query& query);
  int dequeue(FakeNode& node, v4l2_buffer& buffer);

  std::map<std::string, FakeNode> nodes_;
  std::map<std::string, std::vector<std::string>> folders_;
  std::map<std::string, std::deque<input_event>> inputs_;  // pending events of each input device
  std::vector<std::string> names_;
  std::map<int, std::string> open_;
  int next_fd_ = 10;
};

}  // namespace tdl::testing
