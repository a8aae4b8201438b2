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
  bool firmwareUnit = true;
  bool controllerUnit = true;
  uint8_t stillCaptureMethod = 0;
  bool stillFrameDescriptor = false;
};

// Device descriptor, then one configuration: interface association, video control interface (header,
// camera terminal, processing unit, the vendor extension units, output terminal, interrupt endpoint),
// video streaming interface (input header, MJPEG format and frames, optional still frame), alternate setting.
std::string uvcDescriptors(const UvcLayout& layout);
constexpr int firmwareUnitId = 4;
constexpr int controllerUnitId = 6;

struct XuRequest {
  int unit;
  int selector;
  int query;
  std::vector<uint8_t> bytes;
};

struct FakeNode {
  std::string card = "USB Document Camera";
  uint32_t deviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
  std::vector<std::pair<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>>> formats;
  v4l2_pix_format current{};
  v4l2_fract perFrame{1, 30};
  std::map<uint32_t, std::pair<v4l2_queryctrl, int>> controls;
  std::set<std::pair<uint32_t, int>> refusedValues;
  std::vector<std::pair<uint32_t, int>> controlWrites;

  std::set<int> units;                           // extension unit ids the driver knows
  std::map<std::pair<int, int>, int> xuLengths;  // (unit, selector) -> control length
  std::vector<XuRequest> xuRequests;
  std::function<void(int unit, int selector, uint8_t* data, int size)> xuReply;

  std::vector<std::string> frames;
  bool gone = false;
  int passingErrors = 0;  // dequeues that fail with EIO before the next one works
  std::vector<std::vector<uint8_t>> buffers;
  std::deque<uint32_t> queued;
  bool streaming = false;
  size_t served = 0;
  int mapped = 0;
};

class FakeIo final : public v4l2::DeviceIo {
 public:
  // A UVC camera at /dev/video<index> with its USB device folder in sysfs.
  void addUsbCamera(int index, FakeNode node, const std::string& vendor, const std::string& product,
                    const std::string& serial, const std::string& descriptors, int interfaceNumber = 0);
  void addPlainNode(int index, FakeNode node);
  FakeNode& node(int index);

  // The camera's still-button input device at /dev/input/<event> under the node's interface.
  void addButton(int index, const std::string& event);
  void pressButton(const std::string& event, int value);

  int open(const std::string& path) override;
  int openInput(const std::string& path) override;
  long read(int fd, void* buffer, size_t length) override;
  int close(int fd) override;
  int ioctl(int fd, unsigned long request, void* argument) override;
  void* mmap(size_t length, int fd, long offset) override;
  int munmap(void* address, size_t length) override;
  int waitReadable(int fd, int timeoutMs) override;
  std::optional<std::string> readFile(const std::string& path) override;
  std::vector<std::string> listFolder(const std::string& path) override;

  std::map<std::string, std::string> files;
  std::mutex mutex;

 private:
  int fail(int error);
  int answer(FakeNode& node, unsigned long request, void* argument);
  int extensionUnit(FakeNode& node, uvc_xu_control_query& query);
  int dequeue(FakeNode& node, v4l2_buffer& buffer);

  std::map<std::string, FakeNode> nodes_;
  std::map<std::string, std::vector<std::string>> folders_;
  std::map<std::string, std::deque<input_event>> inputs_;  // pending events of each input device
  std::vector<std::string> names_;
  std::map<int, std::string> open_;
  int nextFd_ = 10;
};

}  // namespace tdl::testing
