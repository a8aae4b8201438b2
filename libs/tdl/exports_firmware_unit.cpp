// Firmware-unit requests on a camera found by its device path, beside the handle-bound channel.
#include "firmware.h"

#include <tdl/firmware_unit.h>

#include <algorithm>

namespace tdl {
namespace {

// Sends or reads one firmware command on the first listed camera whose device path contains the
// given text, ignoring the case of ASCII letters. No handle is involved: the camera is bound for
// this one request and released on return, and nothing is logged.
char16_t fold_case(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; }

bool contains_ignoring_case(const std::u16string& text, const std::u16string& key) {
  auto equal = [](char16_t a, char16_t b) { return fold_case(a) == fold_case(b); };
  return std::search(text.begin(), text.end(), key.begin(), key.end(), equal) != text.end();
}

}  // namespace

FirmwareUnitResult firmware_unit_request(const std::u16string& path_text, bool write, int selector, uint8_t* data,
                                         int length) {
  // std::search finds an empty key in any text, so an empty path would otherwise pick the first
  // camera.
  if (path_text.empty() || !data || length <= 0) return FirmwareUnitResult::not_found;
  for (CameraEntry& entry : list_cameras(nullptr)) {
    if (!contains_ignoring_case(entry.devicePath, path_text)) continue;
    std::unique_ptr<Camera> camera;
    // The first match decides; later cameras that also match are not tried.
    if (entry.bind(camera) != 0 || !camera) return FirmwareUnitResult::failed;
    const int code = write ? send_instruct(nullptr, *camera, selector, data, length)
                           : recv_instruct(nullptr, *camera, selector, data, length);
    return code == 0 ? FirmwareUnitResult::done : FirmwareUnitResult::failed;
  }
  return FirmwareUnitResult::not_found;
}

}  // namespace tdl
