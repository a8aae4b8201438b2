// Camera-control and video-amplifier properties on V4L2 controls.
#pragma once

#include "backend.h"
#include "v4l2/io.h"

#include <cstdint>
#include <optional>

namespace tdl::v4l2 {

// The control that holds a property's value, and the one that switches it between automatic and manual
// (0 when the property has no automatic mode on V4L2).
struct ControlMapping {
  uint32_t value_id = 0;
  uint32_t auto_id = 0;
};

// Property numbers: camera control 0 pan ... 6 focus; video amplifier 0 brightness ... 9 gain.
// Nothing for a property V4L2 has no control for (roll, color enable).
std::optional<ControlMapping> map_control(ControlGroup group, int property);

Status get_control_range(DeviceIo& io, int fd, ControlGroup group, int property, ControlRange& range);
Status get_control_value(DeviceIo& io, int fd, ControlGroup group, int property, int& value, int& flags);
Status set_control_value(DeviceIo& io, int fd, ControlGroup group, int property, int value, int flags);

}  // namespace tdl::v4l2
