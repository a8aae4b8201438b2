// Firmware-unit requests on a camera found by its device path, beside the handle-bound channel.
#include "firmware.h"

#include <tdl/firmware_unit.h>

#include <algorithm>

namespace tdl {
namespace {

char16_t foldCase(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; }

bool containsIgnoringCase(const std::u16string& text, const std::u16string& key) {
  auto equal = [](char16_t a, char16_t b) { return foldCase(a) == foldCase(b); };
  return std::search(text.begin(), text.end(), key.begin(), key.end(), equal) != text.end();
}

}  // namespace

FirmwareUnitResult firmwareUnitRequest(const std::u16string& pathText, bool write, int selector, uint8_t* data,
                                       int length) {
  if (pathText.empty() || !data || length <= 0) return FirmwareUnitResult::notFound;
  for (CameraEntry& entry : listCameras(nullptr)) {
    if (!containsIgnoringCase(entry.devicePath, pathText)) continue;
    std::unique_ptr<Camera> camera;
    if (entry.bind(camera) != 0 || !camera) return FirmwareUnitResult::failed;
    const int code = write ? sendInstruct(nullptr, *camera, selector, data, length)
                           : recvInstruct(nullptr, *camera, selector, data, length);
    return code == 0 ? FirmwareUnitResult::done : FirmwareUnitResult::failed;
  }
  return FirmwareUnitResult::notFound;
}

}  // namespace tdl
