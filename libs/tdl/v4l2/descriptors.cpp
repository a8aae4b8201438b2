#include "v4l2/descriptors.h"

#include <algorithm>

namespace tdl::v4l2 {
namespace {

constexpr uint8_t interfaceDescriptor = 0x04;
constexpr uint8_t classSpecificInterface = 0x24;
constexpr uint8_t videoClass = 0x0E;
constexpr uint8_t videoControlSubclass = 0x01;
constexpr uint8_t videoStreamingSubclass = 0x02;
constexpr uint8_t controlHeader = 0x01;
constexpr uint8_t extensionUnit = 0x06;
constexpr uint8_t streamInputHeader = 0x01;
constexpr uint8_t stillImageFrame = 0x03;

struct CurrentInterface {
  int number = -1;
  uint8_t subclass = 0;
  bool isVideo = false;
};

}  // namespace

std::optional<int> VideoFunction::unitId(const DescriptorGuid& guid) const {
  for (const auto& [unitGuid, id] : extensionUnits)
    if (unitGuid == guid) return id;
  return std::nullopt;
}

std::optional<VideoFunction> parseVideoFunction(std::string_view descriptors, int controlInterface) {
  auto byte = [&](size_t at) { return uint8_t(descriptors[at]); };
  VideoFunction function;
  bool found = false;
  std::vector<int> streamingInterfaces;
  CurrentInterface current;

  for (size_t at = 0; at + 2 <= descriptors.size();) {
    size_t length = byte(at);
    if (length < 2 || at + length > descriptors.size()) break;
    uint8_t type = byte(at + 1);
    if (type == interfaceDescriptor && length >= 9) {
      current = {byte(at + 2), byte(at + 6), byte(at + 5) == videoClass};
    } else if (type == classSpecificInterface && current.isVideo && length >= 3) {
      uint8_t subtype = byte(at + 2);
      bool isOurControl = current.subclass == videoControlSubclass && current.number == controlInterface;
      bool isOurStream = current.subclass == videoStreamingSubclass &&
                         std::count(streamingInterfaces.begin(), streamingInterfaces.end(), current.number);
      if (isOurControl) {
        found = true;
        if (subtype == controlHeader && length >= 12) {
          size_t count = std::min<size_t>(byte(at + 11), length - 12);
          for (size_t i = 0; i < count; ++i) streamingInterfaces.push_back(byte(at + 12 + i));
        } else if (subtype == extensionUnit && length >= 20) {
          DescriptorGuid guid;
          std::copy_n(descriptors.begin() + at + 4, 16, guid.begin());
          function.extensionUnits.emplace_back(guid, byte(at + 3));
        }
      } else if (isOurStream) {
        if ((subtype == streamInputHeader && length >= 10 && byte(at + 9) != 0) || subtype == stillImageFrame)
          function.hasStillPin = true;
      }
    }
    at += length;
  }
  if (!found) return std::nullopt;
  return function;
}

}  // namespace tdl::v4l2
