// The four shapes of a property operation on the open camera, each raising the export's failure.
#include "properties.h"

#include "handle.h"
#include "log_line.h"

namespace tdl {

// Turns property requests into back-end calls on the open camera. Each operation first fetches the
// camera through open_camera, which raises the general failure when none is open, and then turns a
// non-zero status into a failure whose line names the export. Generic ids are first mapped to a
// control group and number: id 8 gives amplifier 1, while 17 or -1 falls back to camera control 0.
Property property_of_id(int id) {
  if (id >= 0 && id <= 6) return {ControlGroup::camera, id};
  if (id >= 7 && id <= 16) return {ControlGroup::amplifier, id - 7};
  return {ControlGroup::camera, 0};
}

// Reads into a local range first, so minimum and maximum keep their old contents when the request
// fails.
void read_range(CTDL& handle, const char* operation, Property property, int range_error, int& minimum, int& maximum) {
  Camera& camera = open_camera(handle, operation);
  ControlRange range;
  if (Status status = camera.get_range(property.group, property.number, range))
    fail(range_error, "TDL::%s::GetRange() error: 0x%0x", operation, status);
  minimum = range.minimum;
  maximum = range.maximum;
}

void read_value(CTDL& handle, const char* operation, Property property, int& value) {
  Camera& camera = open_camera(handle, operation);
  int flags = 0;
  if (Status status = camera.get_control(property.group, property.number, value, flags))
    fail(TDL_ERROR_GET_PROPERTY, "TDL::%s::Get() error: 0x%0x", operation, status);
  // In automatic mode the host is told the default, not what the camera chose at this moment.
  ControlRange range;
  if (flags & kControlAuto) {
    // A failed range read is only logged: value keeps what get_control returned and the operation
    // still succeeds.
    if (Status status = camera.get_range(property.group, property.number, range))
      log_line(handle.log, "TDL::%s::GetRange() error: 0x%0x", operation, status);
    else
      value = range.defaultValue;
  }
}

void set_manual(CTDL& handle, const char* operation, Property property, int value) {
  Camera& camera = open_camera(handle, operation);
  if (Status status = camera.set_control(property.group, property.number, value, kControlManual))
    fail(TDL_ERROR_SET_PROPERTY, "TDL::%s::Set() error: 0x%0x", operation, status);
}

void set_automatic(CTDL& handle, const char* operation, Property property) {
  Camera& camera = open_camera(handle, operation);
  int value = 0;
  // An amplifier control is sent its default value along with the automatic flag, so its range has
  // to be read first; a camera control is sent 0.
  if (property.group == ControlGroup::amplifier) {
    ControlRange range;
    if (Status status = camera.get_range(property.group, property.number, range))
      fail(TDL_ERROR_GENERAL, "TDL::%s::GetRange() error: 0x%0x", operation, status);
    value = range.defaultValue;
  }
  if (Status status = camera.set_control(property.group, property.number, value, kControlAuto))
    fail(TDL_ERROR_SET_PROPERTY, "TDL::%s::Set() error: 0x%0x", operation, status);
}

void read_full_range(CTDL& handle, Property property, ControlRange& range, int& value, int& flags) {
  Camera& camera = open_camera(handle, "GetControlPropertyRange");
  if (Status status = camera.get_range(property.group, property.number, range))
    fail(TDL_ERROR_GET_PROPERTY, "TDL::GetControlPropertyRange::GetRange() error: 0x%0x", status);
  // Gives flags a starting value from the range; get_control then receives the same variable for
  // the current mode, and its status does not affect the outcome.
  flags = range.flags;
  camera.get_control(property.group, property.number, value, flags);
}

}  // namespace tdl
