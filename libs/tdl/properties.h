// The four shapes of a property operation (range, value, manual, automatic) on the open camera.
#pragma once

#include "backend.h"

class CTDL;

namespace tdl {

struct Property {
  ControlGroup group;
  int number;
};

// Generic ids 0-6 are camera control 0-6, ids 7-16 video amplifier 0-9; any other id is pan.
Property propertyOfId(int id);

constexpr Property exposure{ControlGroup::camera, 4};
constexpr Property focus{ControlGroup::camera, 6};
constexpr Property brightness{ControlGroup::amplifier, 0};
constexpr Property contrast{ControlGroup::amplifier, 1};
constexpr Property backlight{ControlGroup::amplifier, 8};

// `operation` names the export in the log lines; rangeError is the code a failed range read gives.
int readRange(CTDL& handle, const char* operation, Property property, int rangeError, int& minimum, int& maximum);
int readValue(CTDL& handle, const char* operation, Property property, int& value);
int setManual(CTDL& handle, const char* operation, Property property, int value);
int setAutomatic(CTDL& handle, const char* operation, Property property);
int readFullRange(CTDL& handle, Property property, ControlRange& range, int& value, int& flags);

}  // namespace tdl
