// The virtual camera: a folder of page pictures played as a video stream, with a scripted firmware
// channel, controller window, scan button, still trigger and device loss.
#pragma once

#include "backend.h"
#include "virtual/pages.h"
#include "virtual/script.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace tdl::virtualcam {

// "ORVEX_VIRTUAL_CAMERA": the folder; the camera is listed only when it is set.
constexpr const char* camera_variable = "ORVEX_VIRTUAL_CAMERA";

// One per folder, shared by every handle bound to the camera, as a real device is.
class VirtualDevice {
 public:
  VirtualDevice(std::filesystem::path folder, VirtualScript script);

  const VirtualScript& script() const { return script_; }
  const std::filesystem::path& folder() const { return folder_; }

  // Checks the vanish time and file; once lost, the device stays lost.
  bool lost();
  // Time base of the scripted events: the start of the latest stream.
  void restart_clock();
  int64_t elapsed_ms() const;
  // The stall that covers this moment, as the time left of it.
  std::optional<std::chrono::milliseconds> stall_left() const;
  // True once per scripted still time that has passed.
  bool take_still_trigger();
  // True once the next file has appeared, which is removed: the picture shown is to end.
  bool take_next_file();

  VideoMode mode() const;
  Status set_mode(const VideoMode& mode);
  // The reel of the current mode, made once per mode.
  Status reel(std::shared_ptr<const Reel>& reel);

  Status vendor_request(VendorUnit unit, bool write, int selector, uint8_t* data, int length);

  Status get_control(ControlGroup group, int property, int& value, int& flags);
  Status set_control(ControlGroup group, int property, int value, int flags);
  // The brightness factor the camera-control exposure gives the frames: 1 in automatic mode.
  double exposure_brightness();

 private:
  void apply_due_events_locked();
  void press_locked();
  bool button_held_locked() const;
  Status firmware_locked(bool write, int selector, uint8_t* data, int length);
  Status controller_locked(bool write, int selector, uint8_t* data, int length);
  void journal_locked(bool write, int selector, const uint8_t* data, int length);
  uint8_t flash_byte(int address) const;

  const std::filesystem::path folder_;
  const VirtualScript script_;
  mutable std::mutex mutex_;
  std::chrono::steady_clock::time_point clock_start_;
  size_t presses_applied_ = 0;
  size_t stills_applied_ = 0;
  bool lost_ = false;

  VideoMode mode_;
  std::map<std::tuple<uint32_t, int, int>, std::shared_ptr<const Reel>> reels_;

  // Firmware and controller state.
  bool press_pending_ = false;
  std::optional<std::chrono::steady_clock::time_point> held_until_;
  int exposure_raw_;
  std::map<int, std::vector<uint8_t>> last_writes_;
  int register_address_ = 0;
  int flash_address_ = 0;
  std::map<std::pair<int, int>, std::pair<int, int>> controls_;  // (group, property) -> (value, flags)
};

// Lists the virtual camera when its variable names a folder with a usable script.
class VirtualSource final : public DeviceSource {
 public:
  explicit VirtualSource(std::function<void(const std::string&)> report) : report_(std::move(report)) {}
  std::vector<CameraEntry> cameras() override;
  std::vector<MicrophoneEntry> microphones() override { return {}; }

 private:
  std::function<void(const std::string&)> report_;
};

// The one device object of a folder (made on first use); nothing when the script cannot be used.
std::shared_ptr<VirtualDevice> device_of_folder(const std::filesystem::path& folder, std::string& error);

}  // namespace tdl::virtualcam
