// The virtual camera: page pictures played as a stream, with a scripted firmware and button.
#include "virtual/device.h"

#include "capture_thread.h"
#include "virtual/exposure.h"
#include "v4l2/enumerate.h"

#include <win/text.h>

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
// Each press reads as held for this long in the controller's button register, counted from when
// the press is applied.
constexpr auto kButtonHoldTime = std::chrono::milliseconds(300);
// Longest single sleep while waiting for a frame's due time, and so the longest that wait goes
// without looking at the stop request.
constexpr auto kSleepSlice = std::chrono::milliseconds(20);
constexpr int kFlashSerialBase = 0x1000;
// The four bytes from here hold a big-endian pointer that flash_byte() works out from
// kFlashSerialBase.
constexpr int kFlashPointerAddress = 0x016F;

// Group and property together are the lookup key; the same pair keys the values stored in
// VirtualDevice::controls_.
struct ControlSpec {
  ControlGroup group;
  int property;
  ControlRange range;
};

// Ranges of a typical document camera; roll carries the image quality level.
const ControlSpec kControlSpecs[] = {
    {ControlGroup::camera, 2, {0, 3, 1, 0, kControlManual}},
    {ControlGroup::camera, 3, {100, 500, 1, 100, kControlManual}},
    {ControlGroup::camera,
     4,
     {kExposureMinimum, kExposureMaximum, 1, kAutomaticExposure, kControlAuto | kControlManual}},
    {ControlGroup::camera, 6, {0, 1023, 1, 300, kControlAuto | kControlManual}},
    {ControlGroup::amplifier, 0, {-64, 64, 1, 0, kControlManual}},
    {ControlGroup::amplifier, 1, {0, 95, 1, 32, kControlManual}},
    {ControlGroup::amplifier, 2, {-2000, 2000, 1, 0, kControlManual}},
    {ControlGroup::amplifier, 3, {0, 100, 1, 64, kControlManual}},
    {ControlGroup::amplifier, 4, {0, 7, 1, 3, kControlManual}},
    {ControlGroup::amplifier, 5, {100, 300, 1, 100, kControlManual}},
    {ControlGroup::amplifier, 7, {2800, 6500, 10, 4600, kControlAuto | kControlManual}},
    {ControlGroup::amplifier, 8, {0, 2, 1, 1, kControlManual}},
    {ControlGroup::amplifier, 9, {0, 255, 1, 32, kControlManual}},
};

// Null for a pair outside the table, which callers turn into ENOTSUP. The pointer refers to a
// static array, so it stays valid.
const ControlSpec* spec_of(ControlGroup group, int property) {
  for (const ControlSpec& spec : kControlSpecs)
    if (spec.group == group && spec.property == property) return &spec;
  return nullptr;
}

// True only when a file was really deleted, so one appearance of the file counts once. An empty
// name has to be refused, because folder / "" is the folder itself.
bool take_file(const std::filesystem::path& folder, const std::string& name) {
  if (name.empty()) return false;
  std::error_code error;
  return std::filesystem::remove(folder / name, error);
}

// Leaves the file in place, unlike take_file(). Without the check for an empty name, the folder
// itself would count as the file.
bool file_exists(const std::filesystem::path& folder, const std::string& name) {
  std::error_code error;
  return !name.empty() && std::filesystem::exists(folder / name, error);
}

// Pads with zeros and cuts text that is too long; text that fills the buffer gets no terminator.
// The length must not be negative, as the cast to size_t would make it huge.
void copy_text(const std::string& text, uint8_t* data, int length) {
  std::fill_n(data, length, uint8_t(0));
  std::copy_n(text.begin(), std::min<size_t>(text.size(), size_t(length)), data);
}

// In units of 100 ns, rounded down: 30 frames a second give 333333. A rate of 0 gives 0, with
// which PlayLoop sends frames without waiting.
int64_t frame_time_of(int rate) { return rate > 0 ? 10'000'000 / rate : 0; }

// One bound handle. Mode, controls and firmware state live in the shared device, so a change
// through one handle shows in the others; only the playing thread belongs to the handle.
class VirtualCamera final : public Camera {
 public:
  explicit VirtualCamera(std::shared_ptr<VirtualDevice> device) : device_(std::move(device)) {}
  ~VirtualCamera() override { thread_.stop(); }

  // Appends to the list without clearing it, the MJPG sizes before the YUY2 ones, all at the
  // script's single rate.
  Status list_modes(std::vector<VideoMode>& modes) override {
    if (device_->lost()) return ENODEV;
    const VirtualScript& script = device_->script();
    for (Size size : script.mjpg_sizes)
      modes.push_back({kFourccMjpg, size.width, size.height, frame_time_of(script.rate)});
    for (Size size : script.yuy2_sizes)
      modes.push_back({kFourccYuy2, size.width, size.height, frame_time_of(script.rate)});
    return 0;
  }

  Status get_mode(VideoMode& mode) override {
    if (device_->lost()) return ENODEV;
    mode = device_->mode();
    return 0;
  }

  Status set_mode(const VideoMode& mode) override { return device_->lost() ? ENODEV : device_->set_mode(mode); }
  bool has_still_pin() override { return device_->script().has_still_pin; }

  Status start_stream(SampleSink samples, LossSink lost, TriggerSink still) override;
  Status stop_stream() override { return thread_.stop(); }

  Status get_range(ControlGroup group, int property, ControlRange& range) override {
    if (device_->lost()) return ENODEV;
    const ControlSpec* spec = spec_of(group, property);
    if (!spec) return ENOTSUP;
    range = spec->range;
    return 0;
  }

  Status get_control(ControlGroup group, int property, int& value, int& flags) override {
    return device_->lost() ? ENODEV : device_->get_control(group, property, value, flags);
  }

  Status set_control(ControlGroup group, int property, int value, int flags) override {
    return device_->lost() ? ENODEV : device_->set_control(group, property, value, flags);
  }

  // No check for loss here: the device makes it under the same lock as the request itself.
  Status vendor_request(VendorUnit unit, bool write, int selector, uint8_t* data, int length) override {
    return device_->vendor_request(unit, write, selector, data, length);
  }

 private:
  std::shared_ptr<VirtualDevice> device_;
  CaptureThread thread_;
};

// Paces the frames of the current mode and plays the scripted events; owns what it touches.
struct PlayLoop {
  std::shared_ptr<VirtualDevice> device;
  // Has to live as long as exposed, which keys its changed frames by the address of the reel's own
  // strings.
  std::shared_ptr<const Reel> reel;
  // Taken when the stream starts, together with the reel, so a later set_mode() does not alter a
  // stream already playing.
  uint32_t fourcc = 0;
  ExposedFrames exposed;
  int64_t frame_time = 0;
  SampleSink samples;
  LossSink lost;
  TriggerSink still;
  Clock::time_point start = Clock::now();
  // Frames sent so far; the due time of the next one is computed from it.
  int64_t delivered = 0;
  int64_t skipped = 0;  // play-list time the next file passed over

  // Sends at most one frame. False when the device is lost or a stop is seen while waiting for the
  // due time; true after a frame or a stall.
  bool step(const std::atomic<bool>& stopping) {
    if (device->lost()) {
      if (!stopping) lost();
      return false;
    }
    if (auto stall = device->stall_left()) {
      // A hung driver does not look at the stop request.
      std::this_thread::sleep_for(*stall);
      return true;
    }
    // Counted from the start and not from the last frame, so late wake-ups do not add up: at
    // 333333 units, frame 30 is due after 999.99 ms. After a stall the due times lie in the past,
    // and frames follow without a wait until the count has caught up.
    auto due = start + std::chrono::nanoseconds(delivered * frame_time * 100);
    while (Clock::now() < due) {
      if (stopping) return false;
      std::this_thread::sleep_for(std::min<Clock::duration>(kSleepSlice, due - Clock::now()));
    }
    // At most one trigger goes out per frame, ahead of that frame's picture. The scripted still is
    // used up even when a stop keeps it from being reported.
    if (device->take_still_trigger() && !stopping) still();
    int64_t at = device->elapsed_ms() + skipped;
    // Moves the play list on to the next picture for good. With pictures of 2000 ms and a position
    // of 2500, next is 4000 and skipped grows by 1500, so later frames count on from there.
    if (device->take_next_file()) {
      const int64_t next = reel->next_start(at);
      skipped += next - at;
      at = next;
    }
    // Refers to a string in the reel or in exposed's cache; a cached one lasts until a call with
    // another factor clears the cache, so it is used before the next step.
    const std::string& frame = exposed.frame(reel->frame_at(at), fourcc, device->exposure_brightness());
    if (!stopping) samples(reinterpret_cast<const uint8_t*>(frame.data()), int(frame.size()));
    ++delivered;
    return true;
  }
};

// Stops this handle's earlier loop before a new one is built. If the device is lost or the reel
// cannot be made, the stream stays stopped.
Status VirtualCamera::start_stream(SampleSink samples, LossSink lost, TriggerSink still) {
  thread_.stop();
  if (device_->lost()) return ENODEV;
  auto loop = std::make_shared<PlayLoop>();
  if (Status status = device_->reel(loop->reel)) return status;
  loop->device = device_;
  loop->fourcc = device_->mode().fourcc;
  loop->frame_time = device_->mode().frame_time;
  loop->samples = std::move(samples);
  loop->lost = std::move(lost);
  loop->still = std::move(still);
  // Comes after the reel is made, so the time spent preparing pictures does not use up the
  // scripted times.
  device_->restart_clock();
  // The lambda shares ownership of the loop, which keeps the sinks, reel and device alive while it
  // is in use.
  thread_.start([loop](const std::atomic<bool>& stopping) { return loop->step(stopping); });
  return 0;
}

}  // namespace

// exposure_raw_ reads script_ and not the moved-from parameter; this relies on script_ being
// declared before it in the class.
VirtualDevice::VirtualDevice(std::filesystem::path folder, VirtualScript script)
    : folder_(std::move(folder)),
      script_(std::move(script)),
      clock_start_(Clock::now()),
      exposure_raw_(script_.exposure_raw) {
  mode_ = {script_.current_fourcc, script_.current_size.width, script_.current_size.height,
           frame_time_of(script_.rate)};
  // Stored as if it had been set, so get_control() and the firmware's gain reply both start from
  // the script's value.
  controls_[{int(ControlGroup::amplifier), 9}] = {script_.gain, kControlManual};
}

// Asking also applies the presses that are due, since loss and presses are brought up to date
// together.
bool VirtualDevice::lost() {
  std::lock_guard lock(mutex_);
  apply_due_events_locked();
  return lost_;
}

// Presses and stills play again from the first with each stream. A loss or a press still pending
// is kept.
void VirtualDevice::restart_clock() {
  std::lock_guard lock(mutex_);
  clock_start_ = Clock::now();
  presses_applied_ = 0;
  stills_applied_ = 0;
}

// Takes the mutex, which is not recursive; methods that already hold it work out the time
// themselves.
int64_t VirtualDevice::elapsed_ms() const {
  std::lock_guard lock(mutex_);
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clock_start_).count();
}

// The end is exclusive. For a stall from 1000 lasting 500, the answer at 1200 is 300 ms, and at
// 1500 there is none.
std::optional<std::chrono::milliseconds> VirtualDevice::stall_left() const {
  if (!script_.stall) return std::nullopt;
  auto [from, duration] = *script_.stall;
  int64_t now = elapsed_ms();
  if (now < from || now >= from + duration) return std::nullopt;
  return std::chrono::milliseconds(from + duration - now);
}

// Hands out one still per call, so two that have both passed take two calls. The times are taken
// in list order: an earlier time placed behind a later one waits for it.
bool VirtualDevice::take_still_trigger() {
  std::lock_guard lock(mutex_);
  int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clock_start_).count();
  if (stills_applied_ < script_.stills.size() && script_.stills[stills_applied_] <= now) {
    ++stills_applied_;
    return true;
  }
  return false;
}

bool VirtualDevice::take_next_file() {
  std::lock_guard lock(mutex_);
  return take_file(folder_, script_.next_file);
}

// The caller holds mutex_. Events take effect when someone asks, not at their exact time. If
// presses at 100 and 200 are first looked at at 250, both are counted, but they leave one pending
// press, held until 550.
void VirtualDevice::apply_due_events_locked() {
  int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clock_start_).count();
  // The vanish file is only looked for, not removed.
  if ((script_.vanish_at && now >= *script_.vanish_at) || file_exists(folder_, script_.vanish_file)) lost_ = true;
  while (presses_applied_ < script_.presses.size() && script_.presses[presses_applied_] <= now) {
    ++presses_applied_;
    press_locked();
  }
  if (take_file(folder_, script_.press_file)) press_locked();
}

// A press leaves two traces: the pending flag, which the firmware shows until a write to selector
// 17 clears it, and the hold time, which the controller's register shows and which runs out by
// itself.
void VirtualDevice::press_locked() {
  press_pending_ = true;
  held_until_ = Clock::now() + kButtonHoldTime;
}

bool VirtualDevice::button_held_locked() const { return held_until_ && Clock::now() < *held_until_; }

VideoMode VirtualDevice::mode() const {
  std::lock_guard lock(mutex_);
  return mode_;
}

Status VirtualDevice::set_mode(const VideoMode& mode) {
  // Accepts the mode already in use before looking at the lists, so the script's starting mode
  // passes even if it is not listed. mode() takes the mutex, so it cannot be held yet.
  if (mode.fourcc == this->mode().fourcc && mode.width == this->mode().width && mode.height == this->mode().height)
    return 0;
  // Every format other than MJPG picks the YUY2 list here; the test of the format below is what
  // turns unknown ones away.
  const auto& sizes = mode.fourcc == kFourccMjpg ? script_.mjpg_sizes : script_.yuy2_sizes;
  if ((mode.fourcc != kFourccMjpg && mode.fourcc != kFourccYuy2) ||
      std::find(sizes.begin(), sizes.end(), Size{mode.width, mode.height}) == sizes.end())
    return EINVAL;
  std::lock_guard lock(mutex_);
  // The frame time asked for is not taken over; the script's rate stays in force.
  mode_.fourcc = mode.fourcc;
  mode_.width = mode.width;
  mode_.height = mode.height;
  return 0;
}

// Holds the mutex while the pictures are prepared, so two streams cannot make the same reel twice,
// and other calls that need the mutex wait meanwhile.
Status VirtualDevice::reel(std::shared_ptr<const Reel>& reel) {
  std::lock_guard lock(mutex_);
  auto key = std::make_tuple(mode_.fourcc, mode_.width, mode_.height);
  if (auto known = reels_.find(key); known != reels_.end()) {
    reel = known->second;
    return 0;
  }
  auto made = std::make_shared<Reel>();
  // A failure is not stored, so the next call tries again.
  if (Status status = make_reel(folder_, script_, mode_.fourcc, {mode_.width, mode_.height}, *made)) return status;
  reels_[key] = made;
  reel = made;
  return 0;
}

// A control not yet set reports its default value, in automatic mode if it has one: camera
// property 4 starts as 156, automatic.
Status VirtualDevice::get_control(ControlGroup group, int property, int& value, int& flags) {
  const ControlSpec* spec = spec_of(group, property);
  if (!spec) return ENOTSUP;
  std::lock_guard lock(mutex_);
  auto known = controls_.find({int(group), property});
  value = known != controls_.end() ? known->second.first : spec->range.defaultValue;
  flags = known != controls_.end() ? known->second.second
                                   : (spec->range.flags & kControlAuto ? kControlAuto : kControlManual);
  return 0;
}

// Call without the mutex, as get_control() takes it. A manual exposure of 312 gives 312 / 156 =
// 2.0.
double VirtualDevice::exposure_brightness() {
  int value = 0;
  int flags = 0;
  get_control(ControlGroup::camera, 4, value, flags);
  return brightness_of_exposure(value, flags);
}

Status VirtualDevice::set_control(ControlGroup group, int property, int value, int flags) {
  const ControlSpec* spec = spec_of(group, property);
  if (!spec) return ENOTSUP;
  // A control without an automatic mode takes the value it is given, as V4L2 cameras do.
  bool automatic = (flags & kControlAuto) && (spec->range.flags & kControlAuto);
  // In automatic mode the given value is ignored, so it is not checked either.
  if (!automatic && (value < spec->range.minimum || value > spec->range.maximum)) return ERANGE;
  std::lock_guard lock(mutex_);
  // Creates the entry on first use with flags 0, by which the automatic branch below knows to fill
  // in the default. Later switches to automatic keep the last manual value.
  auto& stored = controls_[{int(group), property}];
  if (!automatic)
    stored.first = value;
  else if (stored.second == 0)
    stored.first = spec->range.defaultValue;
  stored.second = automatic ? kControlAuto : kControlManual;
  return 0;
}

// Due events are applied first, so a press or loss that has just come due already shows in this
// request.
Status VirtualDevice::vendor_request(VendorUnit unit, bool write, int selector, uint8_t* data, int length) {
  std::lock_guard lock(mutex_);
  apply_due_events_locked();
  if (lost_) return ENODEV;
  if (length <= 0 || !data) return EINVAL;
  // Written before the request is carried out, so one the controller refuses is in the journal
  // too. Adding 256 marks the selector as the controller's.
  journal_locked(write, selector + (unit == VendorUnit::controller ? 256 : 0), data, length);
  return unit == VendorUnit::firmware ? firmware_locked(write, selector, data, length)
                                      : controller_locked(write, selector, data, length);
}

Status VirtualDevice::firmware_locked(bool write, int selector, uint8_t* data, int length) {
  if (write) {
    // The value is little-endian in bytes 3 and 4: 0x2C, 0x01 sets 300. Reading selector 15
    // returns it one place earlier, in bytes 2 and 3.
    if (selector == 15 && length >= 6 && data[1] == 0x30) exposure_raw_ = data[3] | data[4] << 8;
    if (selector == 17) press_pending_ = false;
    last_writes_[selector].assign(data, data + length);
    return 0;
  }
  // Built apart from the caller's buffer, so a case can return early and leave that buffer
  // untouched.
  std::vector<uint8_t> reply(size_t(length), 0);
  // Cuts the bytes to the reply's length, so a short request is not overrun.
  auto put = [&](std::initializer_list<uint8_t> bytes) {
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), reply.size()), reply.begin());
  };
  switch (selector) {
    case 14:
      // Selector 14 has two meanings told apart by length: 21 bytes, a header of 5 and 16 of text,
      // ask for the serial; any other length asks for the gain.
      if (length == 21) {
        if (!script_.serial) return 0;  // no answer: the host's frame stays as it wrote it
        put({0x7A, 0xFF, 0x00, 0x10, 0xA7});
        copy_text(*script_.serial, reply.data() + 5, std::min(16, length - 5));
      } else {
        put({0x0E, uint8_t(controls_[{int(ControlGroup::amplifier), 9}].first)});
      }
      break;
    case 15: put({0x0F, 0x20, uint8_t(exposure_raw_ & 0xFF), uint8_t(exposure_raw_ >> 8)}); break;
    // Reading does not clear the press; it stays pending until the host writes to this selector.
    case 17: put({0x7A, 0x20, uint8_t(press_pending_ ? 1 : 0), 0xA7}); break;
    case 18: put({0x7A, 0x21, script_.focus[0], script_.focus[1], script_.focus[2], 0xA7}); break;
    case 29:
      put({0x7A, 0x10});
      if (length > 2) copy_text(script_.version, reply.data() + 2, length - 2);
      break;
    // One byte short of the length, so the reply ends in a zero.
    case 31: copy_text(script_.hardware_id, reply.data(), length - 1); break;
    // Other selectors give back what was last written to them, cut or padded with zeros to the
    // length asked for; one never written reads as zeros.
    default:
      if (auto known = last_writes_.find(selector); known != last_writes_.end())
        std::copy_n(known->second.begin(), std::min(known->second.size(), reply.size()), reply.begin());
  }
  std::copy(reply.begin(), reply.end(), data);
  return 0;
}

// Flash contents are computed on demand: the pointer, the serial's descriptor, and 0xFF everywhere
// else.
uint8_t VirtualDevice::flash_byte(int address) const {
  // Stored 0xC0 below the serial's address: 0x0F40, read as 00 00 0F 40 from kFlashPointerAddress
  // on.
  int pointer = kFlashSerialBase - 0xC0;
  if (address >= kFlashPointerAddress && address < kFlashPointerAddress + 4)
    return uint8_t(pointer >> (8 * (3 - (address - kFlashPointerAddress))));
  // A USB string descriptor: length, type 3, then UTF-16LE characters.
  int descriptor_length = 2 + 2 * int(script_.flash_serial.size());
  int offset = address - kFlashSerialBase;
  if (offset < 0 || offset >= descriptor_length) return 0xFF;
  if (offset == 0) return uint8_t(descriptor_length);
  if (offset == 1) return 0x03;
  // Even offsets hold the characters and odd ones their zero high byte: offset 2 is the first
  // character, offset 4 the second.
  return offset % 2 == 0 ? uint8_t(script_.flash_serial[size_t(offset - 2) / 2]) : 0x00;
}

// Access takes two steps: a write sets the address, and a later read uses it. Selectors 1 and 3
// keep separate addresses, and reading does not move them.
Status VirtualDevice::controller_locked(bool write, int selector, uint8_t* data, int length) {
  if (selector != 1 && selector != 3) return EINVAL;
  // Little-endian: 0x05, 0x10 gives 0x1005. A request under two bytes counts as address 0.
  int address = length >= 2 ? data[0] | data[1] << 8 : 0;
  if (write) {
    (selector == 1 ? register_address_ : flash_address_) = address;
    return 0;
  }
  std::fill_n(data, length, uint8_t(0));
  if (selector == 1 && length >= 3) {
    // The button shows in bit 0 or bit 3 of register 0x1005 depending on the model; both are set.
    data[2] = register_address_ == 0x1005 && button_held_locked() ? 0x09 : 0x00;
  } else if (selector == 3) {
    // At most eight bytes per read, placed from data[3] on; addresses wrap at 16 bits.
    for (int i = 3; i < std::min(length, 11); ++i) data[i] = flash_byte((flash_address_ + i - 3) & 0xFFFF);
  }
  return 0;
}

// Opens and closes the journal for each request, so the line is written out by the time the call
// returns. Writing 05 10 to the controller's selector 1 gives "controller set 1 2 05 10".
void VirtualDevice::journal_locked(bool write, int selector, const uint8_t* data, int length) {
  if (script_.journal.empty()) return;
  std::ofstream journal(folder_ / script_.journal, std::ios::app);
  journal << (selector >= 256 ? "controller " : "firmware ") << (write ? "set " : "get ") << (selector % 256) << " "
          << length;
  if (write) {
    // Room for a space, two digits and the terminator.
    char hex[4];
    for (int i = 0; i < length; ++i) {
      std::snprintf(hex, sizeof hex, " %02X", data[i]);
      journal << hex;
    }
  }
  journal << "\n";
}

// Devices stay in the map until the process ends, so a lost one remains lost when the folder is
// looked up again. The key is the path as given.
std::shared_ptr<VirtualDevice> device_of_folder(const std::filesystem::path& folder, std::string& error) {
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
  auto script = parse_script(text, error);
  // Nothing is stored for a script that fails, so a corrected one is read at the next call.
  if (!script) return nullptr;
  auto device = std::make_shared<VirtualDevice>(folder, std::move(*script));
  devices[folder] = device;
  return device;
}

std::vector<CameraEntry> VirtualSource::cameras() {
  const char* folder = std::getenv(camera_variable);
  // Unset and empty both mean no camera, without a report.
  if (!folder || !*folder) return {};
  std::string error;
  auto device = device_of_folder(folder, error);
  if (!device) {
    report_(error);
    return {};
  }
  if (device->lost()) return {};
  const VirtualScript& script = device->script();
  CameraEntry entry;
  entry.friendlyName = win::utf8_to_utf16(script.name);
  entry.devicePath = win::utf8_to_utf16(v4l2::device_path_of({script.vendor_id, script.product_id, "VIRTUAL", 0}));
  // Holds the device, so the entry stays usable after the list is gone. Loss is checked again
  // because it can happen between listing and binding.
  entry.bind = [device](std::unique_ptr<Camera>& camera) {
    if (device->lost()) return ENODEV;
    camera = std::make_unique<VirtualCamera>(device);
    return 0;
  };
  return {entry};
}

}  // namespace tdl::virtualcam
