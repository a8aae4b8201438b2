// A UVC camera on a V4L2 capture node, and the back end that lists them.
#pragma once

#include "backend.h"
#include "v4l2/enumerate.h"
#include "v4l2/extension_unit.h"
#include "v4l2/io.h"
#include "v4l2/stream.h"

#include <memory>

namespace tdl::v4l2 {

// Declares the camera that ties one opened capture node to the Camera interface, and the source
// that lists such cameras. A V4l2Camera is made through open(), owns its descriptors and keeps the
// extension-unit state and the stream beside them. V4l2Source holds the DeviceIo that it lends to
// each camera it binds.
class V4l2Camera final : public Camera {
 public:
  // Opens the node; errno on failure.
  static Status open(DeviceIo& io, const CaptureNode& node, std::unique_ptr<Camera>& camera);
  ~V4l2Camera() override;

  Status list_modes(std::vector<VideoMode>& modes) override;
  Status get_mode(VideoMode& mode) override;
  Status set_mode(const VideoMode& mode) override;
  bool has_still_pin() override;
  Status start_stream(SampleSink samples, LossSink lost, TriggerSink still) override;
  Status stop_stream() override;
  Status get_range(ControlGroup group, int property, ControlRange& range) override;
  Status get_control(ControlGroup group, int property, int& value, int& flags) override;
  Status set_control(ControlGroup group, int property, int value, int flags) override;
  Status vendor_request(VendorUnit unit, bool write, int selector, uint8_t* data, int length) override;

 private:
  V4l2Camera(DeviceIo& io, int fd, int button_fd, VideoFunction function);

  // Not owned: it must outlive the camera, whose destructor still closes the descriptors through
  // it.
  DeviceIo& io_;
  int fd_;
  // -1 when there is no still pin, no button node, or the input device could not be opened.
  int button_fd_;
  bool has_still_pin_;
  ExtensionUnits units_;
  Stream stream_;
};

class V4l2Source final : public DeviceSource {
 public:
  explicit V4l2Source(DeviceIo& io) : io_(io) {}
  std::vector<CameraEntry> cameras() override;
  std::vector<MicrophoneEntry> microphones() override { return {}; }

 private:
  DeviceIo& io_;
};

}  // namespace tdl::v4l2
