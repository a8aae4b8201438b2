#include "v4l2/controls.h"

#include <linux/videodev2.h>

#include <cerrno>

namespace tdl::v4l2 {
namespace {

bool queryControl(DeviceIo& io, int fd, uint32_t id, v4l2_queryctrl& query) {
  query = {};
  query.id = id;
  return io.ioctl(fd, VIDIOC_QUERYCTRL, &query) == 0 && !(query.flags & V4L2_CTRL_FLAG_DISABLED);
}

Status readControl(DeviceIo& io, int fd, uint32_t id, int& value) {
  v4l2_control control{id, 0};
  if (io.ioctl(fd, VIDIOC_G_CTRL, &control) != 0) return errno;
  value = control.value;
  return 0;
}

Status writeControl(DeviceIo& io, int fd, uint32_t id, int value) {
  v4l2_control control{id, value};
  return io.ioctl(fd, VIDIOC_S_CTRL, &control) == 0 ? 0 : errno;
}

bool hasAutoControl(DeviceIo& io, int fd, const ControlMapping& mapping) {
  v4l2_queryctrl query;
  return mapping.autoId != 0 && queryControl(io, fd, mapping.autoId, query);
}

// Exposure's automatic switch is a menu whose "manual" entry is 1; every other control here is a plain switch.
bool readsAutomatic(uint32_t autoId, int value) {
  return autoId == V4L2_CID_EXPOSURE_AUTO ? value != V4L2_EXPOSURE_MANUAL : value != 0;
}

Status switchAutomatic(DeviceIo& io, int fd, uint32_t autoId, bool automatic) {
  if (autoId != V4L2_CID_EXPOSURE_AUTO) return writeControl(io, fd, autoId, automatic ? 1 : 0);
  if (!automatic) return writeControl(io, fd, autoId, V4L2_EXPOSURE_MANUAL);
  // UVC cameras offer aperture priority as their automatic exposure; a few offer full auto only.
  if (writeControl(io, fd, autoId, V4L2_EXPOSURE_APERTURE_PRIORITY) == 0) return 0;
  return writeControl(io, fd, autoId, V4L2_EXPOSURE_AUTO);
}

}  // namespace

std::optional<ControlMapping> mapControl(ControlGroup group, int property) {
  static constexpr ControlMapping camera[] = {
      {V4L2_CID_PAN_ABSOLUTE, 0},
      {V4L2_CID_TILT_ABSOLUTE, 0},
      {0, 0},  // roll: uvcvideo maps no control to it
      {V4L2_CID_ZOOM_ABSOLUTE, 0},
      {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO},
      {V4L2_CID_IRIS_ABSOLUTE, 0},
      {V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO},
  };
  static constexpr ControlMapping amplifier[] = {
      {V4L2_CID_BRIGHTNESS, 0},
      {V4L2_CID_CONTRAST, 0},
      {V4L2_CID_HUE, V4L2_CID_HUE_AUTO},
      {V4L2_CID_SATURATION, 0},
      {V4L2_CID_SHARPNESS, 0},
      {V4L2_CID_GAMMA, 0},
      {0, 0},  // color enable: no V4L2 control
      {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE},
      {V4L2_CID_BACKLIGHT_COMPENSATION, 0},
      {V4L2_CID_GAIN, V4L2_CID_AUTOGAIN},
  };
  const ControlMapping* table = group == ControlGroup::camera ? camera : amplifier;
  int size = group == ControlGroup::camera ? int(std::size(camera)) : int(std::size(amplifier));
  if (property < 0 || property >= size || table[property].valueId == 0) return std::nullopt;
  return table[property];
}

Status getControlRange(DeviceIo& io, int fd, ControlGroup group, int property, ControlRange& range) {
  auto mapping = mapControl(group, property);
  v4l2_queryctrl query;
  if (!mapping || !queryControl(io, fd, mapping->valueId, query)) return ENOTSUP;
  range.minimum = query.minimum;
  range.maximum = query.maximum;
  range.step = query.step;
  range.defaultValue = query.default_value;
  range.flags = controlManual | (hasAutoControl(io, fd, *mapping) ? controlAuto : 0);
  return 0;
}

Status getControlValue(DeviceIo& io, int fd, ControlGroup group, int property, int& value, int& flags) {
  auto mapping = mapControl(group, property);
  if (!mapping) return ENOTSUP;
  if (Status status = readControl(io, fd, mapping->valueId, value)) return status;
  int automatic = 0;
  bool isAutomatic = hasAutoControl(io, fd, *mapping) && readControl(io, fd, mapping->autoId, automatic) == 0 &&
                     readsAutomatic(mapping->autoId, automatic);
  flags = isAutomatic ? controlAuto : controlManual;
  return 0;
}

Status setControlValue(DeviceIo& io, int fd, ControlGroup group, int property, int value, int flags) {
  auto mapping = mapControl(group, property);
  if (!mapping) return ENOTSUP;
  bool automatic = flags & controlAuto;
  if (hasAutoControl(io, fd, *mapping)) {
    if (Status status = switchAutomatic(io, fd, mapping->autoId, automatic)) return status;
    if (automatic) return 0;  // the camera chooses the value itself
  }
  return writeControl(io, fd, mapping->valueId, value);
}

}  // namespace tdl::v4l2
