#include "virtual/device.h"

#include "capture_thread.h"
#include "text.h"
#include "v4l2/enumerate.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace tdl::virtualcam {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto buttonHoldTime = std::chrono::milliseconds(300);
constexpr auto sleepSlice = std::chrono::milliseconds(20);
constexpr int flashSerialBase = 0x1000;
constexpr int flashPointerAddress = 0x016F;

struct ControlSpec {
  ControlGroup group;
  int property;
  ControlRange range;
};

// Ranges of a typical document camera; roll carries the image quality level.
const ControlSpec controlSpecs[] = {
    {ControlGroup::camera, 2, {0, 3, 1, 0, controlManual}},
    {ControlGroup::camera, 3, {100, 500, 1, 100, controlManual}},
    {ControlGroup::camera, 4, {1, 5000, 1, 156, controlAuto | controlManual}},
    {ControlGroup::camera, 6, {0, 1023, 1, 300, controlAuto | controlManual}},
    {ControlGroup::amplifier, 0, {-64, 64, 1, 0, controlManual}},
    {ControlGroup::amplifier, 1, {0, 95, 1, 32, controlManual}},
    {ControlGroup::amplifier, 2, {-2000, 2000, 1, 0, controlManual}},
    {ControlGroup::amplifier, 3, {0, 100, 1, 64, controlManual}},
    {ControlGroup::amplifier, 4, {0, 7, 1, 3, controlManual}},
    {ControlGroup::amplifier, 5, {100, 300, 1, 100, controlManual}},
    {ControlGroup::amplifier, 7, {2800, 6500, 10, 4600, controlAuto | controlManual}},
    {ControlGroup::amplifier, 8, {0, 2, 1, 1, controlManual}},
    {ControlGroup::amplifier, 9, {0, 255, 1, 32, controlManual}},
};

const ControlSpec* specOf(ControlGroup group, int property) {
  for (const ControlSpec& spec : controlSpecs)
    if (spec.group == group && spec.property == property) return &spec;
  return nullptr;
}

bool takeFile(const std::filesystem::path& folder, const std::string& name) {
  if (name.empty()) return false;
  std::error_code error;
  return std::filesystem::remove(folder / name, error);
}

bool fileExists(const std::filesystem::path& folder, const std::string& name) {
  std::error_code error;
  return !name.empty() && std::filesystem::exists(folder / name, error);
}

void copyText(const std::string& text, uint8_t* data, int length) {
  std::fill_n(data, length, uint8_t(0));
  std::copy_n(text.begin(), std::min<size_t>(text.size(), size_t(length)), data);
}

int64_t frameTimeOf(int rate) { return rate > 0 ? 10'000'000 / rate : 0; }

class VirtualCamera final : public Camera {
 public:
  explicit VirtualCamera(std::shared_ptr<VirtualDevice> device) : device_(std::move(device)) {}
  ~VirtualCamera() override { thread_.stop(); }

  Status listModes(std::vector<VideoMode>& modes) override {
    if (device_->lost()) return ENODEV;
    const VirtualScript& script = device_->script();
    for (Size size : script.mjpgSizes) modes.push_back({fourccMjpg, size.width, size.height, frameTimeOf(script.rate)});
    for (Size size : script.yuy2Sizes) modes.push_back({fourccYuy2, size.width, size.height, frameTimeOf(script.rate)});
    return 0;
  }

  Status getMode(VideoMode& mode) override {
    if (device_->lost()) return ENODEV;
    mode = device_->mode();
    return 0;
  }

  Status setMode(const VideoMode& mode) override { return device_->lost() ? ENODEV : device_->setMode(mode); }
  bool hasStillPin() override { return device_->script().hasStillPin; }

  Status startStream(SampleSink samples, LossSink lost, TriggerSink still) override;
  Status stopStream() override { return thread_.stop(); }

  Status getRange(ControlGroup group, int property, ControlRange& range) override {
    if (device_->lost()) return ENODEV;
    const ControlSpec* spec = specOf(group, property);
    if (!spec) return ENOTSUP;
    range = spec->range;
    return 0;
  }

  Status getControl(ControlGroup group, int property, int& value, int& flags) override {
    return device_->lost() ? ENODEV : device_->getControl(group, property, value, flags);
  }

  Status setControl(ControlGroup group, int property, int value, int flags) override {
    return device_->lost() ? ENODEV : device_->setControl(group, property, value, flags);
  }

  Status vendorRequest(VendorUnit unit, bool write, int selector, uint8_t* data, int length) override {
    return device_->vendorRequest(unit, write, selector, data, length);
  }

 private:
  std::shared_ptr<VirtualDevice> device_;
  CaptureThread thread_;
};

// Paces the frames of the current mode and plays the scripted events; owns what it touches.
struct PlayLoop {
  std::shared_ptr<VirtualDevice> device;
  std::shared_ptr<const std::vector<std::string>> frames;
  int64_t frameTime = 0;
  SampleSink samples;
  LossSink lost;
  TriggerSink still;
  Clock::time_point start = Clock::now();
  int64_t delivered = 0;

  bool step(const std::atomic<bool>& stopping) {
    if (device->lost()) {
      if (!stopping) lost();
      return false;
    }
    if (auto stall = device->stallLeft()) {
      // A hung driver does not look at the stop request.
      std::this_thread::sleep_for(*stall);
      return true;
    }
    auto due = start + std::chrono::nanoseconds(delivered * frameTime * 100);
    while (Clock::now() < due) {
      if (stopping) return false;
      std::this_thread::sleep_for(std::min<Clock::duration>(sleepSlice, due - Clock::now()));
    }
    if (device->takeStillTrigger() && !stopping) still();
    size_t page = size_t(device->elapsedMs() / device->script().pageMs) % frames->size();
    const std::string& frame = (*frames)[page];
    if (!stopping) samples(reinterpret_cast<const uint8_t*>(frame.data()), int(frame.size()));
    ++delivered;
    return true;
  }
};

Status VirtualCamera::startStream(SampleSink samples, LossSink lost, TriggerSink still) {
  thread_.stop();
  if (device_->lost()) return ENODEV;
  auto loop = std::make_shared<PlayLoop>();
  if (Status status = device_->frames(loop->frames)) return status;
  loop->device = device_;
  loop->frameTime = device_->mode().frameTime;
  loop->samples = std::move(samples);
  loop->lost = std::move(lost);
  loop->still = std::move(still);
  device_->restartClock();
  thread_.start([loop](const std::atomic<bool>& stopping) { return loop->step(stopping); });
  return 0;
}

}  // namespace

VirtualDevice::VirtualDevice(std::filesystem::path folder, VirtualScript script)
    : folder_(std::move(folder)),
      script_(std::move(script)),
      clockStart_(Clock::now()),
      exposureRaw_(script_.exposureRaw) {
  mode_ = {script_.currentFourcc, script_.currentSize.width, script_.currentSize.height, frameTimeOf(script_.rate)};
  pages_ = loadPages(folder_);
  controls_[{int(ControlGroup::amplifier), 9}] = {script_.gain, controlManual};
}

bool VirtualDevice::lost() {
  std::lock_guard lock(mutex_);
  applyDueEventsLocked();
  return lost_;
}

void VirtualDevice::restartClock() {
  std::lock_guard lock(mutex_);
  clockStart_ = Clock::now();
  pressesApplied_ = 0;
  stillsApplied_ = 0;
}

int64_t VirtualDevice::elapsedMs() const {
  std::lock_guard lock(mutex_);
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clockStart_).count();
}

std::optional<std::chrono::milliseconds> VirtualDevice::stallLeft() const {
  if (!script_.stall) return std::nullopt;
  auto [from, duration] = *script_.stall;
  int64_t now = elapsedMs();
  if (now < from || now >= from + duration) return std::nullopt;
  return std::chrono::milliseconds(from + duration - now);
}

bool VirtualDevice::takeStillTrigger() {
  std::lock_guard lock(mutex_);
  int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clockStart_).count();
  if (stillsApplied_ < script_.stills.size() && script_.stills[stillsApplied_] <= now) {
    ++stillsApplied_;
    return true;
  }
  return false;
}

void VirtualDevice::applyDueEventsLocked() {
  int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clockStart_).count();
  if ((script_.vanishAt && now >= *script_.vanishAt) || fileExists(folder_, script_.vanishFile)) lost_ = true;
  while (pressesApplied_ < script_.presses.size() && script_.presses[pressesApplied_] <= now) {
    ++pressesApplied_;
    pressLocked();
  }
  if (takeFile(folder_, script_.pressFile)) pressLocked();
}

void VirtualDevice::pressLocked() {
  pressPending_ = true;
  heldUntil_ = Clock::now() + buttonHoldTime;
}

bool VirtualDevice::buttonHeldLocked() const { return heldUntil_ && Clock::now() < *heldUntil_; }

VideoMode VirtualDevice::mode() const {
  std::lock_guard lock(mutex_);
  return mode_;
}

Status VirtualDevice::setMode(const VideoMode& mode) {
  if (mode.fourcc == this->mode().fourcc && mode.width == this->mode().width && mode.height == this->mode().height)
    return 0;
  const auto& sizes = mode.fourcc == fourccMjpg ? script_.mjpgSizes : script_.yuy2Sizes;
  if ((mode.fourcc != fourccMjpg && mode.fourcc != fourccYuy2) ||
      std::find(sizes.begin(), sizes.end(), Size{mode.width, mode.height}) == sizes.end())
    return EINVAL;
  std::lock_guard lock(mutex_);
  mode_.fourcc = mode.fourcc;
  mode_.width = mode.width;
  mode_.height = mode.height;
  return 0;
}

Status VirtualDevice::frames(std::shared_ptr<const std::vector<std::string>>& frames) {
  std::lock_guard lock(mutex_);
  auto key = std::make_tuple(mode_.fourcc, mode_.width, mode_.height);
  if (auto known = frameCache_.find(key); known != frameCache_.end()) {
    frames = known->second;
    return 0;
  }
  auto made = std::make_shared<std::vector<std::string>>();
  for (const Picture& page : pages_) {
    std::string frame;
    if (Status status = renderFrame(page, mode_.fourcc, {mode_.width, mode_.height}, frame)) return status;
    made->push_back(std::move(frame));
  }
  frameCache_[key] = made;
  frames = made;
  return 0;
}

Status VirtualDevice::getControl(ControlGroup group, int property, int& value, int& flags) {
  const ControlSpec* spec = specOf(group, property);
  if (!spec) return ENOTSUP;
  std::lock_guard lock(mutex_);
  auto known = controls_.find({int(group), property});
  value = known != controls_.end() ? known->second.first : spec->range.defaultValue;
  flags =
      known != controls_.end() ? known->second.second : (spec->range.flags & controlAuto ? controlAuto : controlManual);
  return 0;
}

Status VirtualDevice::setControl(ControlGroup group, int property, int value, int flags) {
  const ControlSpec* spec = specOf(group, property);
  if (!spec) return ENOTSUP;
  // A control without an automatic mode takes the value it is given, as V4L2 cameras do.
  bool automatic = (flags & controlAuto) && (spec->range.flags & controlAuto);
  if (!automatic && (value < spec->range.minimum || value > spec->range.maximum)) return ERANGE;
  std::lock_guard lock(mutex_);
  auto& stored = controls_[{int(group), property}];
  if (!automatic)
    stored.first = value;
  else if (stored.second == 0)
    stored.first = spec->range.defaultValue;
  stored.second = automatic ? controlAuto : controlManual;
  return 0;
}

Status VirtualDevice::vendorRequest(VendorUnit unit, bool write, int selector, uint8_t* data, int length) {
  std::lock_guard lock(mutex_);
  applyDueEventsLocked();
  if (lost_) return ENODEV;
  if (length <= 0 || !data) return EINVAL;
  journalLocked(write, selector + (unit == VendorUnit::controller ? 256 : 0), data, length);
  return unit == VendorUnit::firmware ? firmwareLocked(write, selector, data, length)
                                      : controllerLocked(write, selector, data, length);
}

Status VirtualDevice::firmwareLocked(bool write, int selector, uint8_t* data, int length) {
  if (write) {
    if (selector == 15 && length >= 6 && data[1] == 0x30) exposureRaw_ = data[3] | data[4] << 8;
    if (selector == 17) pressPending_ = false;
    lastWrites_[selector].assign(data, data + length);
    return 0;
  }
  std::vector<uint8_t> reply(size_t(length), 0);
  auto put = [&](std::initializer_list<uint8_t> bytes) {
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), reply.size()), reply.begin());
  };
  switch (selector) {
    case 14:
      if (length == 21) {
        if (!script_.serial) return 0;  // no answer: the host's frame stays as it wrote it
        put({0x7A, 0xFF, 0x00, 0x10, 0xA7});
        copyText(*script_.serial, reply.data() + 5, std::min(16, length - 5));
      } else {
        put({0x0E, uint8_t(controls_[{int(ControlGroup::amplifier), 9}].first)});
      }
      break;
    case 15: put({0x0F, 0x20, uint8_t(exposureRaw_ & 0xFF), uint8_t(exposureRaw_ >> 8)}); break;
    case 17: put({0x7A, 0x20, uint8_t(pressPending_ ? 1 : 0), 0xA7}); break;
    case 18: put({0x7A, 0x21, script_.focus[0], script_.focus[1], script_.focus[2], 0xA7}); break;
    case 29:
      put({0x7A, 0x10});
      if (length > 2) copyText(script_.version, reply.data() + 2, length - 2);
      break;
    case 31: copyText(script_.hardwareId, reply.data(), length - 1); break;
    default:
      if (auto known = lastWrites_.find(selector); known != lastWrites_.end())
        std::copy_n(known->second.begin(), std::min(known->second.size(), reply.size()), reply.begin());
  }
  std::copy(reply.begin(), reply.end(), data);
  return 0;
}

uint8_t VirtualDevice::flashByte(int address) const {
  int pointer = flashSerialBase - 0xC0;
  if (address >= flashPointerAddress && address < flashPointerAddress + 4)
    return uint8_t(pointer >> (8 * (3 - (address - flashPointerAddress))));
  // A USB string descriptor: length, type 3, then UTF-16LE characters.
  int descriptorLength = 2 + 2 * int(script_.flashSerial.size());
  int offset = address - flashSerialBase;
  if (offset < 0 || offset >= descriptorLength) return 0xFF;
  if (offset == 0) return uint8_t(descriptorLength);
  if (offset == 1) return 0x03;
  return offset % 2 == 0 ? uint8_t(script_.flashSerial[size_t(offset - 2) / 2]) : 0x00;
}

Status VirtualDevice::controllerLocked(bool write, int selector, uint8_t* data, int length) {
  if (selector != 1 && selector != 3) return EINVAL;
  int address = length >= 2 ? data[0] | data[1] << 8 : 0;
  if (write) {
    (selector == 1 ? registerAddress_ : flashAddress_) = address;
    return 0;
  }
  std::fill_n(data, length, uint8_t(0));
  if (selector == 1 && length >= 3) {
    // The button shows in bit 0 or bit 3 of register 0x1005 depending on the model; both are set.
    data[2] = registerAddress_ == 0x1005 && buttonHeldLocked() ? 0x09 : 0x00;
  } else if (selector == 3) {
    for (int i = 3; i < std::min(length, 11); ++i) data[i] = flashByte((flashAddress_ + i - 3) & 0xFFFF);
  }
  return 0;
}

void VirtualDevice::journalLocked(bool write, int selector, const uint8_t* data, int length) {
  if (script_.journal.empty()) return;
  std::ofstream journal(folder_ / script_.journal, std::ios::app);
  journal << (selector >= 256 ? "controller " : "firmware ") << (write ? "set " : "get ") << (selector % 256) << " "
          << length;
  if (write) {
    char hex[4];
    for (int i = 0; i < length; ++i) {
      std::snprintf(hex, sizeof hex, " %02X", data[i]);
      journal << hex;
    }
  }
  journal << "\n";
}

std::shared_ptr<VirtualDevice> deviceOfFolder(const std::filesystem::path& folder, std::string& error) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::shared_ptr<VirtualDevice>> devices;
  std::lock_guard lock(mutex);
  if (auto known = devices.find(folder); known != devices.end()) return known->second;
  std::error_code exists;
  if (!std::filesystem::is_directory(folder, exists)) {
    error = "virtual camera folder " + folder.string() + " does not exist";
    return nullptr;
  }
  std::ifstream file(folder / "camera.txt");
  std::string text(std::istreambuf_iterator<char>(file), {});
  auto script = parseScript(text, error);
  if (!script) return nullptr;
  auto device = std::make_shared<VirtualDevice>(folder, std::move(*script));
  devices[folder] = device;
  return device;
}

std::vector<CameraEntry> VirtualSource::cameras() {
  const char* folder = std::getenv(cameraVariable);
  if (!folder || !*folder) return {};
  std::string error;
  auto device = deviceOfFolder(folder, error);
  if (!device) {
    report_(error);
    return {};
  }
  if (device->lost()) return {};
  const VirtualScript& script = device->script();
  CameraEntry entry;
  entry.friendlyName = utf16Of(script.name);
  entry.devicePath = utf16Of(v4l2::devicePathOf({script.vendorId, script.productId, "VIRTUAL", 0}));
  entry.bind = [device](std::unique_ptr<Camera>& camera) {
    if (device->lost()) return ENODEV;
    camera = std::make_unique<VirtualCamera>(device);
    return 0;
  };
  return {entry};
}

}  // namespace tdl::virtualcam
