// Camera presence from the device list, and the focus and version commands on the firmware unit.
#include "scanning/camera_firmware.h"

#include <tdl/firmware_unit.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <thread>

#include "foundation/device_models.h"
#include "foundation/logger.h"
#include "foundation/program_globals.h"

namespace {

// Answers whether the camera is attached from the system's device paths, and sends the focus and
// version commands to the unit of the camera named by g_devicePid. Every command goes through
// firmware_request, which reads that global anew, so a changed camera takes effect at the next
// call. A command travels in a fixed-size buffer that a read also uses for the reply. The public
// functions turn the unit's result into their own return codes.
constexpr int kFocusSelector = 18;
constexpr int kVersionSelector = 29;
constexpr std::size_t kVersionTextBytes = 62;

// The configured camera's firmware unit, found anew for every command.
tdl::FirmwareUnitResult firmware_request(bool write, int selector, std::uint8_t* data, int length) {
  if (g_devicePid.empty()) return tdl::FirmwareUnitResult::not_found;
  return tdl::firmware_unit_request(g_devicePid, write, selector, data, length);
}

// An empty id matches no path, so an unset camera or a blank table entry does not count as
// attached.
bool any_path_has(const std::vector<std::u16string>& paths, const std::u16string& id) {
  return !id.empty() && std::any_of(paths.begin(), paths.end(),
                                    [&](const std::u16string& path) { return device_path_has_id(path, id); });
}

// The focus command of a caller: 0 done, 1 camera not found, 3 failure (both logged).
int focus_request(bool write, std::array<std::uint8_t, 6>& command, const char* caller, const char* operation) {
  const tdl::FirmwareUnitResult result = firmware_request(write, kFocusSelector, command.data(), int(command.size()));
  if (result == tdl::FirmwareUnitResult::not_found) {
    g_logger.LogError("[%s--%d]Can not Connect to Device", caller, __LINE__);
    return 1;
  }
  if (result != tdl::FirmwareUnitResult::done) {
    g_logger.LogError("[%s--%d]Failure: Send CMD To FW For %s", caller, __LINE__, operation);
    return 3;
  }
  return 0;
}

}  // namespace

// Both conditions are tested on one snapshot of the paths. The table is the global
// g_vecDeviceParam, and an attached configured camera still gives 0 when no entry of it matches.
int IsDeviceConnected(std::vector<CPublicData::DEVICE_PARAM>) {
  const std::vector<std::u16string> paths = system_device_paths();
  if (!any_path_has(paths, g_devicePid)) return 0;
  return std::any_of(g_vecDeviceParam.begin(), g_vecDeviceParam.end(),
                     [&](const CPublicData::DEVICE_PARAM& device) { return any_path_has(paths, device.pid); })
             ? 1
             : 0;
}

int GetDeviceFocusInfo(int* type, int* position, int* state) {
  // Bytes 2 to 4 are placeholders that the reply fills with type, position and state.
  std::array<std::uint8_t, 6> command{0x7A, 0x21, 0, 0, 0, 0xA7};
  if (const int code = focus_request(false, command, __func__, "GetDeviceFocusState")) return code;
  *type = command[2];
  *position = command[3];
  *state = command[4];
  return 0;
}

int SetDeviceFocusMode(int type, int position) {
  // The casts keep the low 8 bits, so a position of 300 would be sent as 44.
  std::array<std::uint8_t, 6> command{0x7A, 0x21, std::uint8_t(type), std::uint8_t(position), 0, 0xA7};
  if (const int code = focus_request(true, command, __func__, "SetDeviceFocusMode")) return code;
  g_logger.LogInfo("[%s--%d]SetDeviceFocusMode OK, nType= %d, nPosition= %d", __func__, __LINE__, type, position);
  return 0;
}

int ReadFwVersionOnDevice(char* text) {
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::array<std::uint8_t, 64> command{0x7A, 0x10};
  const tdl::FirmwareUnitResult result = firmware_request(false, kVersionSelector, command.data(), int(command.size()));
  // The codes differ from the focus commands: not found is 2 here and 1 there.
  if (result == tdl::FirmwareUnitResult::not_found) return 2;
  if (result != tdl::FirmwareUnitResult::done) return 1;
  // Skips the two leading bytes, leaving 62 of the 64. No terminator is added, so the caller must
  // bound the text.
  std::memcpy(text, command.data() + 2, kVersionTextBytes);
  return 0;
}

int ReadFwVersion(std::string& version) {
  char buffer[64] = {};
  const int code = ReadFwVersionOnDevice(buffer);
  if (code != 0) {
    g_logger.LogError("[%s--%d]ReadFwVersionOnDevice Failed,nRet = %d", __func__, __LINE__, code);
    return code;
  }
  // Stops at the first zero byte or after 62 bytes, whichever comes first.
  std::string text(buffer, strnlen(buffer, kVersionTextBytes));
  // The size check keeps a lone quote, which is both front and back, from being stripped. "1.2" in
  // quotes has 5 characters and becomes the 3 between them.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  version = text;
  return 0;
}
