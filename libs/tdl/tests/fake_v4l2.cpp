// A recorded V4L2 world for the back end's tests: sysfs files, capture nodes and their ioctls.
#include "fake_v4l2.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace tdl::testing {
namespace {

// Stands in for the kernel: the back end's open, ioctl, mmap, read and wait calls are answered
// from tables in memory. A test first adds nodes, sysfs files and buttons, then lets the back end
// run. A descriptor leads through open_ to a path and from there to the node or the button's
// queue. Streaming follows V4L2's order: request, query, map and queue buffers, switch the stream
// on, then dequeue. One mutex guards the calls on descriptors; the add functions and the file and
// folder lookups take no lock, so the setup belongs before the back end's threads.
constexpr size_t kBufferBytes = 1 << 16;
// Only a step between buffer offsets, not the buffer size: buffer 2 gets the offset 8192, and mmap
// divides it back to 2.
constexpr long kPageBytes = 4096;

// Keeps the low byte of each value, so a wider number has to be split by the caller, low byte
// first as USB wants it.
void append(std::string& bytes, std::initializer_list<int> values) {
  for (int value : values) bytes += char(uint8_t(value));
}

void append_guid(std::string& bytes, const std::array<uint8_t, 16>& guid) {
  bytes.append(reinterpret_cast<const char*>(guid.data()), guid.size());
}

// The leading 27 must equal what the three appends write, 4 + 16 + 7, since a reader steps from
// one descriptor to the next by this byte.
void append_extension_unit(std::string& bytes, int id, const std::array<uint8_t, 16>& guid) {
  append(bytes, {27, 0x24, UVC_VC_EXTENSION_UNIT, id});
  append_guid(bytes, guid);
  append(bytes, {16, 1, 2, 2, 0xFF, 0xFF, 0});  // 16 controls, one input pin from the processing unit
}

// The size goes in low byte first: 1920 is 0x0780 and becomes 80 07. The three parts add up to the
// 30 in the first byte: 9 + 12 + 9.
void append_mjpeg_frame(std::string& bytes, int index, int width, int height) {
  append(bytes, {30, 0x24, UVC_VS_FRAME_MJPEG, index, 0, width & 0xFF, width >> 8, height & 0xFF, height >> 8});
  append(bytes, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});                 // bit rates and buffer size
  // The default interval, then a count of one and that one interval again; 15 16 05 00 reads as
  // 0x00051615.
  append(bytes, {0x15, 0x16, 0x05, 0x00, 1, 0x15, 0x16, 0x05, 0x00});  // 333,333 x 100 ns: 30 frames a second
}

}  // namespace

// Builds the descriptors as one run of bytes, each starting with its own length and type, in the
// order a device reports them. The layout decides which optional parts are present, so a test can
// leave out a unit or the still frame. When a line is edited, its first byte must still match its
// length.
std::string uvc_descriptors(const UvcLayout& layout) {
  std::string bytes;
  append(bytes, {18, 1, 0x00, 0x02, 0xEF, 0x02, 0x01, 64, 0xCF, 0x1B, 0x9A, 0x2C, 0x00, 0x01, 1, 2, 3, 1});
  append(bytes, {9, 2, 0, 0, 2, 1, 0, 0x80, 250});
  append(bytes, {8, 11, 0, 2, 0x0E, 0x03, 0x00, 2});    // interface association: video, two interfaces
  append(bytes, {9, 4, 0, 0, 1, 0x0E, 0x01, 0x00, 2});  // video control
  append(bytes, {13, 0x24, UVC_VC_HEADER, 0x00, 0x01, 0x4D, 0x00, 0x00, 0x6C, 0xDC, 0x02, 1, 1});
  // The camera terminal has the id 1. The processing unit 2 names it as its source, and the
  // extension units and the output terminal 3 in turn name unit 2.
  append(bytes, {18, 0x24, UVC_VC_INPUT_TERMINAL, 1, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0x2A, 0x00, 0x00});
  append(bytes, {11, 0x24, UVC_VC_PROCESSING_UNIT, 2, 1, 0, 0, 2, 0x7F, 0x15, 0});
  // Without the flag the unit is missing altogether, while the other vendor's unit 5 is always
  // there.
  if (layout.firmware_unit)
    append_extension_unit(
        bytes, kFirmwareUnitId,
        {0x82, 0x06, 0x61, 0x63, 0x70, 0x50, 0xAB, 0x49, 0xB8, 0xCC, 0xB3, 0x85, 0x5E, 0x8D, 0x22, 0x1D});
  // A unit of another vendor between ours must not be taken for one of them.
  append_extension_unit(
      bytes, 5, {0x41, 0x76, 0x9E, 0xA2, 0x04, 0xDE, 0xE3, 0x47, 0x8B, 0x2B, 0xF4, 0x34, 0x1A, 0xFF, 0x00, 0x3B});
  if (layout.controller_unit)
    append_extension_unit(
        bytes, kControllerUnitId,
        {0x70, 0x33, 0xF0, 0x28, 0x11, 0x63, 0x2E, 0x4A, 0xBA, 0x2C, 0x68, 0x90, 0xEB, 0x33, 0x40, 0x16});
  append(bytes, {9, 0x24, UVC_VC_OUTPUT_TERMINAL, 3, 0x01, 0x01, 0, 2, 0});
  append(bytes, {7, 5, 0x83, 0x03, 0x10, 0x00, 6});
  append(bytes, {5, 0x25, 0x03, 0x10, 0x00});
  append(bytes, {9, 4, 1, 0, 0, 0x0E, 0x02, 0x00, 0});  // video streaming, alternate 0
  // Ties the stream to output terminal 3 and to endpoint 0x81, the one that alternate 1 describes
  // at the end.
  append(bytes, {14, 0x24, UVC_VS_INPUT_HEADER, 1, 0x00, 0x00, 0x81, 0x00, 3, layout.still_capture_method, 0, 0, 1, 0});
  // The 2 after the format index is the number of frame sizes and must match the two calls below.
  append(bytes, {11, 0x24, UVC_VS_FORMAT_MJPEG, 1, 2, 0x01, 1, 0, 0, 0, 0});
  append_mjpeg_frame(bytes, 1, 1920, 1080);
  append_mjpeg_frame(bytes, 2, 1280, 720);
  // One still size, 1920 x 1080, as 80 07 and 38 04. It does not depend on still_capture_method,
  // so a test can have one without the other.
  if (layout.still_frame_descriptor)
    append(bytes, {10, 0x24, UVC_VS_STILL_IMAGE_FRAME, 0, 1, 0x80, 0x07, 0x38, 0x04, 0});
  append(bytes, {6, 0x24, UVC_VS_COLORFORMAT, 1, 1, 4});
  append(bytes, {9, 4, 1, 1, 1, 0x0E, 0x02, 0x00, 0});  // alternate 1 with its isochronous endpoint
  append(bytes, {7, 5, 0x81, 0x05, 0x00, 0x14, 1});
  return bytes;
}

// Adds the node and the sysfs files a USB camera has. The values end in a line break, as in sysfs,
// so the reader has to trim them.
void FakeIo::add_usb_camera(int index, FakeNode node, const std::string& vendor, const std::string& product,
                            const std::string& serial, const std::string& descriptors, int interface_number) {
  add_plain_node(index, std::move(node));
  std::string device = "/sys/class/video4linux/video" + std::to_string(index) + "/device";
  char number[8];
  // Two hex digits: interface 10 becomes 0a.
  std::snprintf(number, sizeof number, "%02x\n", interface_number);
  files[device + "/bInterfaceNumber"] = number;
  // The keys are plain text and nothing resolves the "..", so the back end has to ask for exactly
  // this spelling.
  files[device + "/../idVendor"] = vendor + "\n";
  files[device + "/../idProduct"] = product + "\n";
  // Without a serial number the file does not exist, which read_file reports differently from an
  // empty one.
  if (!serial.empty()) files[device + "/../serial"] = serial + "\n";
  files[device + "/../busnum"] = "3\n";
  files[device + "/../devpath"] = "2.1\n";
  files[device + "/../descriptors"] = descriptors;
}

// Gives a node that can be listed and opened but has no sysfs files, unlike a USB camera. The
// names are listed in the order they were added.
void FakeIo::add_plain_node(int index, FakeNode node) {
  std::string name = "video" + std::to_string(index);
  names_.push_back(name);
  nodes_["/dev/" + name] = std::move(node);
}

// Throws for an index that was never added, so a slip in a test shows at once.
FakeNode& FakeIo::node(int index) { return nodes_.at("/dev/video" + std::to_string(index)); }

// Fails the way a system call does: the reason in errno and -1 as the result.
int FakeIo::fail(int error) {
  errno = error;
  return -1;
}

int FakeIo::open(const std::string& path) {
  std::lock_guard lock(mutex);
  auto known = nodes_.find(path);
  // A node that is gone cannot be opened any more, though its name is still listed.
  if (known == nodes_.end() || known->second.gone) return fail(ENOENT);
  open_[next_fd_] = path;
  // The numbers only go up here, so a closed descriptor is not handed out again and its later use
  // gives EBADF.
  return next_fd_++;
}

void FakeIo::add_button(int index, const std::string& event) {
  std::string interface_folder = "/sys/class/video4linux/video" + std::to_string(index) + "/device";
  folders_[interface_folder + "/input"] = {"input7"};
  // The event folder stands among other entries, so the back end has to pick it out by name.
  folders_[interface_folder + "/input/input7"] = {"capabilities", event, "name"};
  // The lookup alone creates an empty queue; without it open_input would answer ENOENT.
  inputs_["/dev/input/" + event];
}

// Queues the key and the sync event that ends a report under one lock, so no reader sees the key
// alone for want of the sync. The button must have been added before, or at() throws.
void FakeIo::press_button(const std::string& event, int value) {
  std::lock_guard lock(mutex);
  input_event key{};
  key.type = EV_KEY;
  key.code = KEY_CAMERA;
  key.value = value;
  input_event sync{};
  sync.type = EV_SYN;
  inputs_.at("/dev/input/" + event).push_back(key);
  inputs_.at("/dev/input/" + event).push_back(sync);
}

// Shares the descriptor table and the numbers with open, so close serves both kinds.
int FakeIo::open_input(const std::string& path) {
  std::lock_guard lock(mutex);
  if (!inputs_.count(path)) return fail(ENOENT);
  open_[next_fd_] = path;
  return next_fd_++;
}

long FakeIo::read(int fd, void* buffer, size_t length) {
  std::lock_guard lock(mutex);
  auto path = open_.find(fd);
  // Only a button's descriptor can be read; a camera node gives EBADF.
  if (path == open_.end() || !inputs_.count(path->second)) return fail(EBADF);
  auto& pending = inputs_.at(path->second);
  // Whole events only: with three pending and room for two and a half, two are returned and one
  // stays queued.
  size_t count = std::min(pending.size(), length / sizeof(input_event));
  // Never blocks: with nothing to hand out the caller gets EAGAIN, as from a non-blocking device.
  if (count == 0) return fail(EAGAIN);
  auto* events = static_cast<input_event*>(buffer);
  for (size_t i = 0; i < count; ++i) {
    events[i] = pending.front();
    pending.pop_front();
  }
  return long(count * sizeof(input_event));
}

int FakeIo::close(int fd) {
  std::lock_guard lock(mutex);
  // Closing twice fails, as the first call removed the entry. The node keeps its stream and buffer
  // state.
  return open_.erase(fd) ? 0 : fail(EBADF);
}

int FakeIo::ioctl(int fd, unsigned long request, void* argument) {
  std::lock_guard lock(mutex);
  auto path = open_.find(fd);
  if (path == open_.end()) return fail(EBADF);
  FakeNode& node = nodes_.at(path->second);
  // A descriptor opened before the loss stays valid but each request fails, as after unplugging.
  if (node.gone) return fail(ENODEV);
  return answer(node, request, argument);
}

// Runs with the lock held by ioctl. The request alone decides which structure the argument points
// to.
int FakeIo::answer(FakeNode& node, unsigned long request, void* argument) {
  switch (request) {
    case VIDIOC_QUERYCAP: {
      auto& capability = *static_cast<v4l2_capability*>(argument);
      std::strncpy(reinterpret_cast<char*>(capability.card), node.card.c_str(), sizeof capability.card - 1);
      // The added flag tells the caller that device_caps is filled in.
      capability.capabilities = node.device_caps | V4L2_CAP_DEVICE_CAPS;
      capability.device_caps = node.device_caps;
      return 0;
    }
    case VIDIOC_ENUM_FMT: {
      auto& format = *static_cast<v4l2_fmtdesc*>(argument);
      // EINVAL past the last entry is how V4L2 ends an enumeration, so the caller counts up until
      // it fails.
      if (format.index >= node.formats.size()) return fail(EINVAL);
      format.pixelformat = node.formats[format.index].first;
      return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
      auto& size = *static_cast<v4l2_frmsizeenum*>(argument);
      for (auto& [fourcc, sizes] : node.formats) {
        // The index counts within one format's sizes; an unknown format ends in the same EINVAL as
        // an index past the end.
        if (fourcc == size.pixel_format && size.index < sizes.size()) {
          size.type = V4L2_FRMSIZE_TYPE_DISCRETE;
          size.discrete = {sizes[size.index].first, sizes[size.index].second};
          return 0;
        }
      }
      return fail(EINVAL);
    }
    case VIDIOC_G_FMT: static_cast<v4l2_format*>(argument)->fmt.pix = node.current; return 0;
    case VIDIOC_S_FMT: {
      auto& pix = static_cast<v4l2_format*>(argument)->fmt.pix;
      // Like a driver: an unknown size becomes the format's first size.
      for (auto& [fourcc, sizes] : node.formats) {
        if (fourcc != pix.pixelformat) continue;
        bool offered = std::count(sizes.begin(), sizes.end(), std::make_pair(pix.width, pix.height));
        // Writes the size back into the caller's structure. With 1920x1080 listed first, a request
        // for 800x600 returns success and 1920x1080, so the caller has to compare the answer with
        // its wish.
        if (!offered) std::tie(pix.width, pix.height) = sizes.front();
        node.current.pixelformat = fourcc;
        node.current.width = pix.width;
        node.current.height = pix.height;
        return 0;
      }
      // An unknown pixel format changes nothing: the current format is returned, again with
      // success.
      pix = node.current;
      return 0;
    }
    case VIDIOC_G_PARM: {
      auto& parameters = *static_cast<v4l2_streamparm*>(argument);
      parameters.parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
      parameters.parm.capture.timeperframe = node.per_frame;
      return 0;
    }
    case VIDIOC_S_PARM: node.per_frame = static_cast<v4l2_streamparm*>(argument)->parm.capture.timeperframe; return 0;
    case VIDIOC_QUERYCTRL: {
      auto& query = *static_cast<v4l2_queryctrl*>(argument);
      auto control = node.controls.find(query.id);
      if (control == node.controls.end()) return fail(EINVAL);
      // The control's description is the first of the pair, its current value the second.
      query = control->second.first;
      return 0;
    }
    case VIDIOC_G_CTRL: {
      auto& control = *static_cast<v4l2_control*>(argument);
      auto known = node.controls.find(control.id);
      if (known == node.controls.end()) return fail(EINVAL);
      control.value = known->second.second;
      return 0;
    }
    case VIDIOC_S_CTRL: {
      auto& control = *static_cast<v4l2_control*>(argument);
      auto known = node.controls.find(control.id);
      // The range is not checked here. A test names the values to refuse, each for one control.
      if (known == node.controls.end() || node.refused_values.count({control.id, control.value})) return fail(EINVAL);
      known->second.second = control.value;
      // Only accepted writes are noted, in their order.
      node.control_writes.emplace_back(control.id, control.value);
      return 0;
    }
    case UVCIOC_CTRL_QUERY: return extension_unit(node, *static_cast<uvc_xu_control_query*>(argument));
    case VIDIOC_REQBUFS: {
      auto& buffers = *static_cast<v4l2_requestbuffers*>(argument);
      // Mapped buffers have to be unmapped before new ones can be requested.
      if (buffers.count > 0 && node.mapped > 0) return fail(EBUSY);
      // Grants four at most: a request for eight gets four, and the count written back says so.
      node.buffers.assign(std::min<uint32_t>(buffers.count, 4), std::vector<uint8_t>(kBufferBytes));
      node.queued.clear();
      buffers.count = uint32_t(node.buffers.size());
      return 0;
    }
    case VIDIOC_QUERYBUF: {
      auto& buffer = *static_cast<v4l2_buffer*>(argument);
      if (buffer.index >= node.buffers.size()) return fail(EINVAL);
      buffer.length = kBufferBytes;
      buffer.m.offset = buffer.index * kPageBytes;
      return 0;
    }
    case VIDIOC_QBUF: node.queued.push_back(static_cast<v4l2_buffer*>(argument)->index); return 0;
    case VIDIOC_DQBUF: return dequeue(node, *static_cast<v4l2_buffer*>(argument));
    case VIDIOC_STREAMON: node.streaming = true; return 0;
    case VIDIOC_STREAMOFF: node.streaming = false; return 0;
    // ENOTTY is the usual answer to a request a device does not know.
    default: return fail(ENOTTY);
  }
}

// As uvcvideo: only known extension units, and SET_CUR and GET_CUR only at the control's own length.
int FakeIo::extension_unit(FakeNode& node, uvc_xu_control_query& query) {
  if (!node.units.count(query.unit)) return fail(ENOENT);
  // A control without a length counts as missing, so a test has to give each control it uses a
  // length.
  int length = node.xu_lengths.count({query.unit, query.selector}) ? node.xu_lengths[{query.unit, query.selector}] : 0;
  if (length == 0) return fail(ENOENT);
  // The length goes out low byte first: 60 becomes 3C 00. This query returns early and is not
  // noted in xu_requests.
  if (query.query == UVC_GET_LEN) {
    if (query.size != 2) return fail(EINVAL);
    query.data[0] = uint8_t(length & 0xFF);
    query.data[1] = uint8_t(length >> 8);
    return 0;
  }
  if (query.size != length) return fail(ENOBUFS);
  // Noted before the reply is filled in, so for GET_CUR the entry holds the bytes as they came in.
  node.xu_requests.push_back(
      {query.unit, query.selector, query.query, std::vector<uint8_t>(query.data, query.data + query.size)});
  // Without a reply function the call still succeeds and leaves the buffer as it was. The function
  // runs with the lock held.
  if (query.query == UVC_GET_CUR && node.xu_reply) node.xu_reply(query.unit, query.selector, query.data, query.size);
  return 0;
}

int FakeIo::dequeue(FakeNode& node, v4l2_buffer& buffer) {
  // Needs a running stream, a queued buffer and a frame not yet served; wait_readable tests the
  // same three.
  if (!node.streaming || node.queued.empty() || node.served >= node.frames.size()) return fail(EAGAIN);
  // Uses up neither a buffer nor a frame: with 2 set, two calls give EIO and the third delivers
  // the frame.
  if (node.passing_errors > 0) {
    --node.passing_errors;
    return fail(EIO);
  }
  uint32_t index = node.queued.front();
  node.queued.pop_front();
  // Each frame is served once. Switching the stream off and on does not go back to the first.
  const std::string& frame = node.frames[node.served++];
  // A frame has to fit into the 65,536 bytes of a buffer.
  std::memcpy(node.buffers[index].data(), frame.data(), frame.size());
  buffer.index = index;
  buffer.bytesused = uint32_t(frame.size());
  buffer.flags = 0;
  return 0;
}

// Hands out the node's own memory, which lasts until buffers are requested again. A failure is a
// null pointer here, not MAP_FAILED.
void* FakeIo::mmap(size_t length, int fd, long offset) {
  std::lock_guard lock(mutex);
  FakeNode& node = nodes_.at(open_.at(fd));
  size_t index = size_t(offset / kPageBytes);
  if (index >= node.buffers.size() || length > kBufferBytes) {
    errno = EINVAL;
    return nullptr;
  }
  ++node.mapped;
  return node.buffers[index].data();
}

int FakeIo::munmap(void*, size_t) {
  std::lock_guard lock(mutex);
  for (auto& [path, node] : nodes_)
    if (node.mapped > 0) {
      --node.mapped;
      return 0;
    }
  return fail(EINVAL);
}

int FakeIo::wait_readable(int fd, int timeout_ms) {
  {
    std::lock_guard lock(mutex);
    FakeNode& node = nodes_.at(open_.at(fd));
    if (node.gone) return fail(ENODEV);
    if (node.streaming && !node.queued.empty() && node.served < node.frames.size()) return 1;
  }
  // Sleeps 5 ms at most whatever the timeout, then reports a timeout: a wait of 1000 ms returns 0
  // after about 5, which keeps the tests quick.
  std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeout_ms, 5)));
  return 0;
}

std::optional<std::string> FakeIo::read_file(const std::string& path) {
  auto known = files.find(path);
  if (known == files.end()) return std::nullopt;
  return known->second;
}

std::vector<std::string> FakeIo::list_folder(const std::string& path) {
  if (path == "/sys/class/video4linux") return names_;
  auto known = folders_.find(path);
  // An unknown folder gives an empty list, so a camera without a button looks like one whose
  // folder has no entries.
  return known != folders_.end() ? known->second : std::vector<std::string>{};
}

}  // namespace tdl::testing
