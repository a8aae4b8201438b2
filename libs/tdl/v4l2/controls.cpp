// Camera-control and video-amplifier properties on V4L2 controls.
#include "v4l2/controls.h"

#include <linux/videodev2.h>

#include <cerrno>

namespace tdl::v4l2 {
namespace {

// Translates a property number of one of two groups into V4L2 control ids, then describes, reads
// or writes it by ioctl. The three public calls begin with map_control(), which gives a value
// control and, for some properties, an automatic switch; has_auto_control() then asks the driver
// whether this camera has that switch. Nothing is cached, so each call asks the device again. A
// property without a mapping gives ENOTSUP.
bool query_control(DeviceIo& io, int fd, uint32_t id, v4l2_queryctrl& query) {
  query = {};
  query.id = id;
  // A control the driver knows but marks as disabled counts as absent.
  return io.ioctl(fd, VIDIOC_QUERYCTRL, &query) == 0 && !(query.flags & V4L2_CTRL_FLAG_DISABLED);
}

Status read_control(DeviceIo& io, int fd, uint32_t id, int& value) {
  v4l2_control control{id, 0};
  if (io.ioctl(fd, VIDIOC_G_CTRL, &control) != 0) return errno;
  value = control.value;
  return 0;
}

Status write_control(DeviceIo& io, int fd, uint32_t id, int value) {
  v4l2_control control{id, value};
  return io.ioctl(fd, VIDIOC_S_CTRL, &control) == 0 ? 0 : errno;
}

bool has_auto_control(DeviceIo& io, int fd, const ControlMapping& mapping) {
  v4l2_queryctrl query;
  // The id is tested first, so a property without an automatic mode costs no ioctl.
  return mapping.auto_id != 0 && query_control(io, fd, mapping.auto_id, query);
}

// Exposure's automatic switch is a menu whose "manual" entry is 1; every other control here is a plain switch.
bool reads_automatic(uint32_t auto_id, int value) {
  // Full auto is 0 and aperture priority is 3 in the exposure menu, so both read as automatic,
  // while the rule for plain switches would take 0 as off.
  return auto_id == V4L2_CID_EXPOSURE_AUTO ? value != V4L2_EXPOSURE_MANUAL : value != 0;
}

Status switch_automatic(DeviceIo& io, int fd, uint32_t auto_id, bool automatic) {
  if (auto_id != V4L2_CID_EXPOSURE_AUTO) return write_control(io, fd, auto_id, automatic ? 1 : 0);
  if (!automatic) return write_control(io, fd, auto_id, V4L2_EXPOSURE_MANUAL);
  // UVC cameras offer aperture priority as their automatic exposure; a few offer full auto only.
  if (write_control(io, fd, auto_id, V4L2_EXPOSURE_APERTURE_PRIORITY) == 0) return 0;
  // Reached after any failure of the write above; that errno is dropped and the caller gets the
  // result of this attempt.
  return write_control(io, fd, auto_id, V4L2_EXPOSURE_AUTO);
}

}  // namespace

std::optional<ControlMapping> map_control(ControlGroup group, int property) {
  // The row index is the property number, so a property without a control keeps a {0, 0} row.
  // Without the roll row, zoom would move from 3 to 2.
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
  // The bounds are tested before the table is read. In the camera group, 2 is in range but has no
  // control and 7 is past the last row; both give nothing.
  if (property < 0 || property >= size || table[property].value_id == 0) return std::nullopt;
  return table[property];
}

Status get_control_range(DeviceIo& io, int fd, ControlGroup group, int property, ControlRange& range) {
  auto mapping = map_control(group, property);
  v4l2_queryctrl query;
  if (!mapping || !query_control(io, fd, mapping->value_id, query)) return ENOTSUP;
  range.minimum = query.minimum;
  range.maximum = query.maximum;
  range.step = query.step;
  range.defaultValue = query.default_value;
  // Manual is offered for every mapped control, automatic only when the driver has the switch, so
  // a camera without V4L2_CID_FOCUS_AUTO reports its focus as manual only.
  range.flags = kControlManual | (has_auto_control(io, fd, *mapping) ? kControlAuto : 0);
  return 0;
}

Status get_control_value(DeviceIo& io, int fd, ControlGroup group, int property, int& value, int& flags) {
  auto mapping = map_control(group, property);
  if (!mapping) return ENOTSUP;
  if (Status status = read_control(io, fd, mapping->value_id, value)) return status;
  int automatic = 0;
  // A switch that is missing or cannot be read is not an error: the value already read stands and
  // the flags say manual.
  bool is_automatic = has_auto_control(io, fd, *mapping) && read_control(io, fd, mapping->auto_id, automatic) == 0 &&
                      reads_automatic(mapping->auto_id, automatic);
  flags = is_automatic ? kControlAuto : kControlManual;
  return 0;
}

Status set_control_value(DeviceIo& io, int fd, ControlGroup group, int property, int value, int flags) {
  auto mapping = map_control(group, property);
  if (!mapping) return ENOTSUP;
  bool automatic = flags & kControlAuto;
  // The switch comes before the value, since a camera still in automatic mode may refuse or
  // override a manual value. Without a switch, the value is written whatever the flags say.
  if (has_auto_control(io, fd, *mapping)) {
    if (Status status = switch_automatic(io, fd, mapping->auto_id, automatic)) return status;
    if (automatic) return 0;  // the camera chooses the value itself
  }
  return write_control(io, fd, mapping->value_id, value);
}

}  // namespace tdl::v4l2
