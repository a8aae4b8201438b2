#include "properties.h"

#include "handle.h"
#include "text.h"

namespace tdl {

Property propertyOfId(int id) {
  if (id >= 0 && id <= 6) return {ControlGroup::camera, id};
  if (id >= 7 && id <= 16) return {ControlGroup::amplifier, id - 7};
  return {ControlGroup::camera, 0};
}

int readRange(CTDL& handle, const char* operation, Property property, int rangeError, int& minimum, int& maximum) {
  Camera* camera = openCamera(handle, operation);
  if (!camera) return TDL_ERROR_GENERAL;
  ControlRange range;
  if (Status status = camera->getRange(property.group, property.number, range)) {
    logLine(handle.log, "TDL::%s::GetRange() error: 0x%0x", operation, status);
    return rangeError;
  }
  minimum = range.minimum;
  maximum = range.maximum;
  return 0;
}

int readValue(CTDL& handle, const char* operation, Property property, int& value) {
  Camera* camera = openCamera(handle, operation);
  if (!camera) return TDL_ERROR_GENERAL;
  int flags = 0;
  if (Status status = camera->getControl(property.group, property.number, value, flags)) {
    logLine(handle.log, "TDL::%s::Get() error: 0x%0x", operation, status);
    return TDL_ERROR_GET_PROPERTY;
  }
  // In automatic mode the host is told the default, not what the camera chose at this moment.
  ControlRange range;
  if (flags & controlAuto) {
    if (Status status = camera->getRange(property.group, property.number, range))
      logLine(handle.log, "TDL::%s::GetRange() error: 0x%0x", operation, status);
    else
      value = range.defaultValue;
  }
  return 0;
}

int setManual(CTDL& handle, const char* operation, Property property, int value) {
  Camera* camera = openCamera(handle, operation);
  if (!camera) return TDL_ERROR_GENERAL;
  if (Status status = camera->setControl(property.group, property.number, value, controlManual)) {
    logLine(handle.log, "TDL::%s::Set() error: 0x%0x", operation, status);
    return TDL_ERROR_SET_PROPERTY;
  }
  return 0;
}

int setAutomatic(CTDL& handle, const char* operation, Property property) {
  Camera* camera = openCamera(handle, operation);
  if (!camera) return TDL_ERROR_GENERAL;
  int value = 0;
  if (property.group == ControlGroup::amplifier) {
    ControlRange range;
    if (Status status = camera->getRange(property.group, property.number, range)) {
      logLine(handle.log, "TDL::%s::GetRange() error: 0x%0x", operation, status);
      return TDL_ERROR_GENERAL;
    }
    value = range.defaultValue;
  }
  if (Status status = camera->setControl(property.group, property.number, value, controlAuto)) {
    logLine(handle.log, "TDL::%s::Set() error: 0x%0x", operation, status);
    return TDL_ERROR_SET_PROPERTY;
  }
  return 0;
}

int readFullRange(CTDL& handle, Property property, ControlRange& range, int& value, int& flags) {
  Camera* camera = openCamera(handle, "GetControlPropertyRange");
  if (!camera) return TDL_ERROR_GENERAL;
  if (Status status = camera->getRange(property.group, property.number, range)) {
    logLine(handle.log, "TDL::GetControlPropertyRange::GetRange() error: 0x%0x", status);
    return TDL_ERROR_GET_PROPERTY;
  }
  flags = range.flags;
  camera->getControl(property.group, property.number, value, flags);
  return 0;
}

}  // namespace tdl
