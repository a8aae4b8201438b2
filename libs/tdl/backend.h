// The one interface every device back end (V4L2, ALSA, the virtual devices) offers the library.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct CLog;

namespace tdl {

// Back ends report errno values: 0 is success, anything else a failure the caller logs.
using Status = int;

constexpr uint32_t make_fourcc(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t kFourccMjpg = make_fourcc('M', 'J', 'P', 'G');
constexpr uint32_t kFourccYuy2 = make_fourcc('Y', 'U', 'Y', 'V');

// One video mode: pixel format, size and the time of one frame in 100 ns units.
struct VideoMode {
  uint32_t fourcc = 0;
  int width = 0;
  int height = 0;
  int64_t frame_time = 0;
};

// The two property groups a camera answers: camera control (pan ... focus) and the video amplifier
// (brightness ... gain), each numbered as the host numbers them.
enum class ControlGroup {
  camera,
  amplifier
};

constexpr int kControlAuto = 1;
constexpr int kControlManual = 2;

struct ControlRange {
  int minimum = 0;
  int maximum = 0;
  int step = 0;
  int defaultValue = 0;
  int flags = 0;  // kControlAuto and/or kControlManual: the modes the control supports
};

// The two vendor extension units of the document cameras.
enum class VendorUnit {
  firmware,
  controller
};

// A delivered sample: valid only during the call.
using SampleSink = std::function<void(const uint8_t* data, int length)>;
// Called once from the stream thread when the device has gone away.
using LossSink = std::function<void()>;
// Called from the stream thread when the camera asks for a still picture (its still trigger).
using TriggerSink = std::function<void()>;

// Bound on every wait for a device to change state: a stalled device gives an error instead of a hung caller.
constexpr std::chrono::milliseconds kStateWaitBound{2000};

class Camera {
 public:
  virtual ~Camera() = default;

  // Every format and size the camera offers, in its own order (duplicates possible).
  virtual Status list_modes(std::vector<VideoMode>& modes) = 0;
  virtual Status get_mode(VideoMode& mode) = 0;
  // Changes pixel format and size only.
  virtual Status set_mode(const VideoMode& mode) = 0;
  virtual bool has_still_pin() = 0;

  // Starts delivery on a thread of the back end; stop_stream returns ETIMEDOUT when the
  // stream does not stop within the bound (no sample reaches the sink after it returns).
  virtual Status start_stream(SampleSink samples, LossSink lost, TriggerSink still) = 0;
  virtual Status stop_stream() = 0;

  // ENOTSUP when the camera has no such control.
  virtual Status get_range(ControlGroup group, int property, ControlRange& range) = 0;
  virtual Status get_control(ControlGroup group, int property, int& value, int& flags) = 0;
  virtual Status set_control(ControlGroup group, int property, int value, int flags) = 0;

  // One request on a vendor unit: write (set) or read (get) `length` bytes of `selector`.
  // ENOENT when the camera lacks the unit. Safe to call from several threads.
  virtual Status vendor_request(VendorUnit unit, bool write, int selector, uint8_t* data, int length) = 0;
};

struct CameraEntry {
  std::u16string friendlyName;
  std::u16string devicePath;
  std::function<Status(std::unique_ptr<Camera>&)> bind;
};

struct AudioFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint16_t bitsPerSample = 0;
};

class Microphone {
 public:
  virtual ~Microphone() = default;
  virtual Status format(AudioFormat& format) = 0;
  virtual Status start_stream(SampleSink samples, LossSink lost) = 0;
  virtual Status stop_stream() = 0;
};

struct MicrophoneEntry {
  std::u16string friendlyName;
  std::function<Status(std::unique_ptr<Microphone>&)> bind;
};

// One back end: the devices it can see right now, in its own order.
class DeviceSource {
 public:
  virtual ~DeviceSource() = default;
  virtual std::vector<CameraEntry> cameras() = 0;
  virtual std::vector<MicrophoneEntry> microphones() = 0;
};

// Every back end in listing order: the real devices first, the virtual ones when configured.
// Problems with a virtual device's set-up go to the log.
std::vector<CameraEntry> list_cameras(CLog* log);
std::vector<MicrophoneEntry> list_microphones(CLog* log);

}  // namespace tdl
