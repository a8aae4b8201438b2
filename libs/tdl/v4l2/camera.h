// A UVC camera on a V4L2 capture node, and the back end that lists them.
#pragma once

#include "backend.h"
#include "v4l2/enumerate.h"
#include "v4l2/extension_unit.h"
#include "v4l2/io.h"
#include "v4l2/stream.h"

#include <memory>

namespace tdl::v4l2 {

class V4l2Camera final : public Camera {
 public:
  // Opens the node; errno on failure.
  static Status open(DeviceIo& io, const CaptureNode& node, std::unique_ptr<Camera>& camera);
  ~V4l2Camera() override;

  Status listModes(std::vector<VideoMode>& modes) override;
  Status getMode(VideoMode& mode) override;
  Status setMode(const VideoMode& mode) override;
  bool hasStillPin() override;
  Status startStream(SampleSink samples, LossSink lost, TriggerSink still) override;
  Status stopStream() override;
  Status getRange(ControlGroup group, int property, ControlRange& range) override;
  Status getControl(ControlGroup group, int property, int& value, int& flags) override;
  Status setControl(ControlGroup group, int property, int value, int flags) override;
  Status vendorRequest(VendorUnit unit, bool write, int selector, uint8_t* data, int length) override;

 private:
  V4l2Camera(DeviceIo& io, int fd, int buttonFd, VideoFunction function);

  DeviceIo& io_;
  int fd_;
  int buttonFd_;
  bool hasStillPin_;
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
