#include "v4l2/camera.h"

#include "v4l2/controls.h"
#include "v4l2/formats.h"
#include "text.h"

#include <cerrno>

namespace tdl::v4l2 {

Status V4l2Camera::open(DeviceIo& io, const CaptureNode& node, std::unique_ptr<Camera>& camera) {
  int fd = io.open(node.node);
  if (fd < 0) return errno;
  VideoFunction function;
  if (!node.usbDevice.empty())
    if (auto descriptors = io.readFile(node.usbDevice + "/descriptors"))
      function = parseVideoFunction(*descriptors, node.controlInterface).value_or(VideoFunction{});
  // Without read access to the button's input device the still pin is there but never triggers.
  int buttonFd = function.hasStillPin && !node.buttonNode.empty() ? io.openInput(node.buttonNode) : -1;
  camera.reset(new V4l2Camera(io, fd, buttonFd, std::move(function)));
  return 0;
}

V4l2Camera::V4l2Camera(DeviceIo& io, int fd, int buttonFd, VideoFunction function)
    : io_(io),
      fd_(fd),
      buttonFd_(buttonFd),
      hasStillPin_(function.hasStillPin),
      units_(std::move(function)),
      stream_(io, fd, buttonFd) {}

V4l2Camera::~V4l2Camera() {
  stream_.stop();
  if (buttonFd_ >= 0) io_.close(buttonFd_);
  io_.close(fd_);
}

Status V4l2Camera::listModes(std::vector<VideoMode>& modes) { return v4l2::listModes(io_, fd_, modes); }

Status V4l2Camera::getMode(VideoMode& mode) { return v4l2::getMode(io_, fd_, mode); }

Status V4l2Camera::setMode(const VideoMode& mode) { return v4l2::setMode(io_, fd_, mode); }

bool V4l2Camera::hasStillPin() { return hasStillPin_; }

Status V4l2Camera::startStream(SampleSink samples, LossSink lost, TriggerSink still) {
  return stream_.start(std::move(samples), std::move(lost), std::move(still));
}

Status V4l2Camera::stopStream() { return stream_.stop(); }

Status V4l2Camera::getRange(ControlGroup group, int property, ControlRange& range) {
  return getControlRange(io_, fd_, group, property, range);
}

Status V4l2Camera::getControl(ControlGroup group, int property, int& value, int& flags) {
  return getControlValue(io_, fd_, group, property, value, flags);
}

Status V4l2Camera::setControl(ControlGroup group, int property, int value, int flags) {
  return setControlValue(io_, fd_, group, property, value, flags);
}

Status V4l2Camera::vendorRequest(VendorUnit unit, bool write, int selector, uint8_t* data, int length) {
  return units_.request(io_, fd_, unit, write, selector, data, length);
}

std::vector<CameraEntry> V4l2Source::cameras() {
  std::vector<CameraEntry> entries;
  for (CaptureNode& node : enumerateCaptureNodes(io_)) {
    CameraEntry entry;
    entry.friendlyName = utf16Of(node.friendlyName);
    entry.devicePath = utf16Of(node.devicePath);
    entry.bind = [&io = io_, node](std::unique_ptr<Camera>& camera) { return V4l2Camera::open(io, node, camera); };
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace tdl::v4l2
