// What the library needs from a UVC camera's USB descriptors: its vendor units and whether it has a still pin.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tdl::v4l2 {

// A GUID as USB descriptors store it: the first three fields little-endian, the last eight bytes as they are.
using DescriptorGuid = std::array<uint8_t, 16>;

// {63610682-5070-49AB-B8CC-B3855E8D221D}: the firmware command channel.
constexpr DescriptorGuid kFirmwareUnitGuid = {0x82, 0x06, 0x61, 0x63, 0x70, 0x50, 0xAB, 0x49,
                                              0xB8, 0xCC, 0xB3, 0x85, 0x5E, 0x8D, 0x22, 0x1D};
// {28F03370-6311-4A2E-BA2C-6890EB334016}: the register-and-flash window of the camera's controller.
constexpr DescriptorGuid kControllerUnitGuid = {0x70, 0x33, 0xF0, 0x28, 0x11, 0x63, 0x2E, 0x4A,
                                                0xBA, 0x2C, 0x68, 0x90, 0xEB, 0x33, 0x40, 0x16};

struct VideoFunction {
  std::vector<std::pair<DescriptorGuid, int>> extension_units;  // GUID and unit id, in descriptor order
  bool has_still_pin = false;

  std::optional<int> unit_id(const DescriptorGuid& guid) const;
};

// Reads the video function whose control interface has the given number out of the device's raw
// descriptors (the sysfs "descriptors" file). Nothing when that interface is not a video control interface.
// Truncated or malformed descriptors end the walk; what was read before stands.
std::optional<VideoFunction> parse_video_function(std::string_view descriptors, int control_interface);

}  // namespace tdl::v4l2
