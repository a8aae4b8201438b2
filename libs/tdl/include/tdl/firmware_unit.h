// Firmware-unit requests on a camera that another handle may be streaming, found by its device path.
#pragma once

#include <cstdint>
#include <string>

namespace tdl {

enum class FirmwareUnitResult {
  done,
  notFound,  // no capture device's path contains the text
  failed,    // the device could not be bound, or the camera refused the request
};

// Finds the first capture device whose path contains `pathText` (letter case ignored, as the device
// lists write paths in upper case), binds it without touching its stream format and writes or reads
// `length` bytes of the firmware unit's `selector`. On V4L2 this is a second descriptor beside the
// streaming one; the virtual camera shares one device between all its handles.
__attribute__((visibility("default"))) FirmwareUnitResult firmwareUnitRequest(const std::u16string& pathText,
                                                                              bool write, int selector, uint8_t* data,
                                                                              int length);

}  // namespace tdl
