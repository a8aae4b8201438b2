// The device ID: the serial number of the first attached camera that answers one.
#include "startup_steps.h"

#include <tdl/tdl.h>
#include <tul/tul.h>

#include <array>
#include <cstdint>
#include <memory>

namespace {

// Model numbers that select how the camera library reads the serial number.
constexpr int kFirmwareSerialModel = 5;
constexpr int kFlashSerialModel = 1;
constexpr std::size_t kDeviceIdLength = 16;

struct CameraLibrary {
  void operator()(CTDL* handle) const {
    TDL_Cleanup(handle);
    TDL_Delete(handle);
  }
};

// The printable ASCII characters before the first zero, at most 16; empty when any is not.
std::u16string SerialText(const std::array<std::uint8_t, 64>& bytes) {
  std::u16string text;
  for (std::size_t i = 0; i < kDeviceIdLength && bytes[i] != 0; ++i) {
    if (bytes[i] < 0x20 || bytes[i] > 0x7E) return {};
    text += static_cast<char16_t>(bytes[i]);
  }
  return text;
}

std::u16string SerialOf(CTDL* handle, const char16_t* devicePath) {
  for (const int model : {kFirmwareSerialModel, kFlashSerialModel}) {
    std::array<std::uint8_t, 64> bytes{};
    if (TDL_QuerySerialNumber(handle, model, devicePath, bytes.data()) != 0) continue;
    std::u16string serial = SerialText(bytes);
    if (!serial.empty()) return serial;
  }
  return {};
}

}  // namespace

std::u16string ReadDeviceId() {
  std::unique_ptr<CTDL, CameraLibrary> handle(TDL_Create());
  if (!handle || TDL_Startup(handle.get(), nullptr) != 0) return {};
  int count = 0;
  TDL_DEVICE* list = nullptr;
  if (TDL_GetDeviceList(handle.get(), &count, &list) != 0) return {};
  std::u16string serial;
  for (int i = 0; i < count && serial.empty(); ++i) serial = SerialOf(handle.get(), list[i].devicePath);
  for (int i = 0; i < count; ++i) TUL_Free(list[i].resolutions);
  TUL_Free(list);
  return serial;
}
