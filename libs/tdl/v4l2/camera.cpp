// A UVC camera on a V4L2 capture node, and the back end that lists them.
#include "v4l2/camera.h"

#include "v4l2/controls.h"
#include "v4l2/formats.h"

#include <win/text.h>

#include <cerrno>

namespace tdl::v4l2 {

// Binds one capture node to the Camera interface: it holds the node's descriptor and passes it,
// with the shared DeviceIo, to the mode, control, extension-unit and stream helpers.
// V4l2Source::cameras() runs the enumeration and gives each entry a bind callback that calls
// open() later. open() opens the node, parses the USB descriptors when it can read them and hands
// the result to the constructor. A node without usable descriptors still opens, with no vendor
// units and no still pin.
Status V4l2Camera::open(DeviceIo& io, const CaptureNode& node, std::unique_ptr<Camera>& camera) {
  int fd = io.open(node.node);
  if (fd < 0) return errno;
  VideoFunction function;
  if (!node.usb_device.empty())
    if (auto descriptors = io.read_file(node.usb_device + "/descriptors"))
      function = parse_video_function(*descriptors, node.control_interface).value_or(VideoFunction{});
  // Without read access to the button's input device the still pin is there but never triggers.
  int button_fd = function.has_still_pin && !node.button_node.empty() ? io.open_input(node.button_node) : -1;
  // The constructor is private, so std::make_unique cannot reach it. From here the camera owns
  // both descriptors and closes them in its destructor.
  camera.reset(new V4l2Camera(io, fd, button_fd, std::move(function)));
  return 0;
}

// has_still_pin_ is declared before units_, so it is read from function before function is moved
// away.
V4l2Camera::V4l2Camera(DeviceIo& io, int fd, int button_fd, VideoFunction function)
    : io_(io),
      fd_(fd),
      button_fd_(button_fd),
      has_still_pin_(function.has_still_pin),
      units_(std::move(function)),
      stream_(io, fd, button_fd) {}

V4l2Camera::~V4l2Camera() {
  // The delivery loop uses both descriptors, so the stream is stopped before they are closed.
  stream_.stop();
  if (button_fd_ >= 0) io_.close(button_fd_);
  io_.close(fd_);
}

Status V4l2Camera::list_modes(std::vector<VideoMode>& modes) { return v4l2::list_modes(io_, fd_, modes); }

Status V4l2Camera::get_mode(VideoMode& mode) { return v4l2::get_mode(io_, fd_, mode); }

Status V4l2Camera::set_mode(const VideoMode& mode) { return v4l2::set_mode(io_, fd_, mode); }

bool V4l2Camera::has_still_pin() { return has_still_pin_; }

Status V4l2Camera::start_stream(SampleSink samples, LossSink lost, TriggerSink still) {
  return stream_.start(std::move(samples), std::move(lost), std::move(still));
}

Status V4l2Camera::stop_stream() { return stream_.stop(); }

Status V4l2Camera::get_range(ControlGroup group, int property, ControlRange& range) {
  return get_control_range(io_, fd_, group, property, range);
}

Status V4l2Camera::get_control(ControlGroup group, int property, int& value, int& flags) {
  return get_control_value(io_, fd_, group, property, value, flags);
}

Status V4l2Camera::set_control(ControlGroup group, int property, int value, int flags) {
  return set_control_value(io_, fd_, group, property, value, flags);
}

Status V4l2Camera::vendor_request(VendorUnit unit, bool write, int selector, uint8_t* data, int length) {
  // Goes through the units_ member because the control lengths learned from the driver are kept
  // there between calls.
  return units_.request(io_, fd_, unit, write, selector, data, length);
}

std::vector<CameraEntry> V4l2Source::cameras() {
  std::vector<CameraEntry> entries;
  for (CaptureNode& node : enumerate_capture_nodes(io_)) {
    CameraEntry entry;
    entry.friendlyName = win::utf8_to_utf16(node.friendlyName);
    entry.devicePath = win::utf8_to_utf16(node.devicePath);
    // node is captured by value because the enumerated list ends with this loop, while the
    // callback runs later; io is captured by reference and must outlive the entry.
    entry.bind = [&io = io_, node](std::unique_ptr<Camera>& camera) { return V4l2Camera::open(io, node, camera); };
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace tdl::v4l2
