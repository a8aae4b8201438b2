// Reading a UVC camera's USB descriptors for its vendor units and its still pin.
#include "v4l2/descriptors.h"

#include <algorithm>

namespace tdl::v4l2 {
namespace {

// Walks a device's raw USB descriptors once, front to back, and collects the extension units and
// still-pin flag of one video function. parse_video_function() remembers the latest interface
// descriptor and reads the class-specific ones after it as part of that interface. The control
// header names the function's streaming interfaces, so their descriptors count only when they
// follow it. unit_id() then finds a unit in the result by GUID.
constexpr uint8_t kInterfaceDescriptor = 0x04;
constexpr uint8_t kClassSpecificInterface = 0x24;
constexpr uint8_t kVideoClass = 0x0E;
constexpr uint8_t kVideoControlSubclass = 0x01;
constexpr uint8_t kVideoStreamingSubclass = 0x02;
constexpr uint8_t kControlHeader = 0x01;
constexpr uint8_t kExtensionUnit = 0x06;
constexpr uint8_t kStreamInputHeader = 0x01;
constexpr uint8_t kStillImageFrame = 0x03;

struct CurrentInterface {
  int number = -1;
  uint8_t subclass = 0;
  bool is_video = false;
};

}  // namespace

std::optional<int> VideoFunction::unit_id(const DescriptorGuid& guid) const {
  for (const auto& [unit_guid, id] : extension_units)
    if (unit_guid == guid) return id;
  return std::nullopt;
}

std::optional<VideoFunction> parse_video_function(std::string_view descriptors, int control_interface) {
  auto byte = [&](size_t at) { return uint8_t(descriptors[at]); };
  VideoFunction function;
  bool found = false;
  std::vector<int> streaming_interfaces;
  CurrentInterface current;

  for (size_t at = 0; at + 2 <= descriptors.size();) {
    size_t length = byte(at);
    // A length below 2 cannot cover the length and type bytes, and 0 would keep the walk at the
    // same place for ever.
    if (length < 2 || at + length > descriptors.size()) break;
    uint8_t type = byte(at + 1);
    if (type == kInterfaceDescriptor && length >= 9) {
      current = {byte(at + 2), byte(at + 6), byte(at + 5) == kVideoClass};
    } else if (type == kClassSpecificInterface && current.is_video && length >= 3) {
      uint8_t subtype = byte(at + 2);
      bool is_our_control = current.subclass == kVideoControlSubclass && current.number == control_interface;
      bool is_our_stream = current.subclass == kVideoStreamingSubclass &&
                           std::count(streaming_interfaces.begin(), streaming_interfaces.end(), current.number);
      if (is_our_control) {
        found = true;
        if (subtype == kControlHeader && length >= 12) {
          // Byte 11 claims how many interface numbers follow from byte 12; the minimum keeps the
          // reads inside the descriptor. With a length of 13 and a claim of 3, one number is read.
          size_t count = std::min<size_t>(byte(at + 11), length - 12);
          for (size_t i = 0; i < count; ++i) streaming_interfaces.push_back(byte(at + 12 + i));
        } else if (subtype == kExtensionUnit && length >= 20) {
          DescriptorGuid guid;
          std::copy_n(descriptors.begin() + at + 4, 16, guid.begin());
          function.extension_units.emplace_back(guid, byte(at + 3));
        }
      } else if (is_our_stream) {
        // Byte 9 of the input header is the still capture method, where 0 means none.
        if ((subtype == kStreamInputHeader && length >= 10 && byte(at + 9) != 0) || subtype == kStillImageFrame)
          function.has_still_pin = true;
      }
    }
    at += length;
  }
  if (!found) return std::nullopt;
  return function;
}

}  // namespace tdl::v4l2
