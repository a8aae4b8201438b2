#include "properties.h"

#include "handle.h"
#include "text.h"

namespace tdl {

Property property_of_id(int id) {
  if (id >= 0 && id <= 6) return {ControlGroup::camera, id};
  if (id >= 7 && id <= 16) return {ControlGroup::amplifier, id - 7};
  return {ControlGroup::camera, 0};
}

int read_range(CTDL& handle, const char* operation, Property property, int range_error, int& minimum, int& maximum) {
  Camera* camera = open_camera(handle, operation);
  if (!camera) return TDL_ERROR_GENERAL;
  ControlRange range;
  if (Status status = camera->get_range(property.group, property.number, range)) {
    log_line(handle.log, "TDL::%s::GetRange() error: 0x%0x", operation, status);
    return range_error;
  }
  minimum = range.minimum;
  maximum = range.maximum;
  return 0;
}

int read_value(CTDL& handle, const char* operation, Property property, int& value) {
  Camera* camera = open_camera(handle, operation);
  if (!camera) return TDL_ERROR_GENERAL;
  int flags = 0;
  if (Status status = camera->get_control(property.group, property.number, value, flags)) {
    log_line(handle.log, "TDL::%s::Get() error: 0x%0x", operation, status);
    return TDL_ERROR_GET_PROPERTY;
  }
  // In automatic mode the host is told the default, not what the camera chose at this moment.
  ControlRange range;
  if (flags & kControlAuto) {
    if (Status status = camera->get_range(property.group, property.number, range))
      log_line(handle.log, "TDL::%s::GetRange() error: 0x%0x", operation, status);
    else
      value = range.defaultValue;
  }
  return 0;
}

int set_manual(CTDL& handle, const char* operation, Property property, int value) {
  Camera* camera = open_camera(handle, operation);
  if (!camera) return TDL_ERROR_GENERAL;
  if (Status status = camera->set_control(property.group, property.number, value, kControlManual)) {
    log_line(handle.log, "TDL::%s::Set() error: 0x%0x", operation, status);
    return TDL_ERROR_SET_PROPERTY;
  }
  return 0;
}

int set_automatic(CTDL& handle, const char* operation, Property property) {
  Camera* camera = open_camera(handle, operation);
  if (!camera) return TDL_ERROR_GENERAL;
  int value = 0;
  if (property.group == ControlGroup::amplifier) {
    ControlRange range;
    if (Status status = camera->get_range(property.group, property.number, range)) {
      log_line(handle.log, "TDL::%s::GetRange() error: 0x%0x", operation, status);
      return TDL_ERROR_GENERAL;
    }
    value = range.defaultValue;
  }
  if (Status status = camera->set_control(property.group, property.number, value, kControlAuto)) {
    log_line(handle.log, "TDL::%s::Set() error: 0x%0x", operation, status);
    return TDL_ERROR_SET_PROPERTY;
  }
  return 0;
}

int read_full_range(CTDL& handle, Property property, ControlRange& range, int& value, int& flags) {
  Camera* camera = open_camera(handle, "GetControlPropertyRange");
  if (!camera) return TDL_ERROR_GENERAL;
  if (Status status = camera->get_range(property.group, property.number, range)) {
    log_line(handle.log, "TDL::GetControlPropertyRange::GetRange() error: 0x%0x", status);
    return TDL_ERROR_GET_PROPERTY;
  }
  flags = range.flags;
  camera->get_control(property.group, property.number, value, flags);
  return 0;
}

}  // namespace tdl
