// Firmware-unit requests on a camera that another handle may be streaming, found by its device path.
#pragma once

#include <cstdint>
#include <string>

namespace tdl {

enum class FirmwareUnitResult {
  done,
  not_found,  // no capture device's path contains the text
  failed,     // the device could not be bound, or the camera refused the request
};

// Finds the first capture device whose path contains `path_text` (letter case ignored, as the device
// lists write paths in upper case), binds it without touching its stream format and writes or reads
// `length` bytes of the firmware unit's `selector`. On V4L2 this is a second descriptor beside the
// streaming one; the virtual camera shares one device between all its handles.
__attribute__((visibility("default"))) FirmwareUnitResult firmware_unit_request(const std::u16string& path_text,
                                                                                bool write, int selector, uint8_t* data,
                                                                                int length);

}  // namespace tdl
