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
Property property_of_id(int id);

constexpr Property kExposure{ControlGroup::camera, 4};
constexpr Property kFocus{ControlGroup::camera, 6};
constexpr Property kBrightness{ControlGroup::amplifier, 0};
constexpr Property kContrast{ControlGroup::amplifier, 1};
constexpr Property kBacklight{ControlGroup::amplifier, 8};

// Each raises its failure; `operation` names the export in the log lines; range_error is the code a failed
// range read gives.
void read_range(CTDL& handle, const char* operation, Property property, int range_error, int& minimum, int& maximum);
void read_value(CTDL& handle, const char* operation, Property property, int& value);
void set_manual(CTDL& handle, const char* operation, Property property, int value);
void set_automatic(CTDL& handle, const char* operation, Property property);
void read_full_range(CTDL& handle, Property property, ControlRange& range, int& value, int& flags);

}  // namespace tdl
