// What the scan window's exposure choices do on the camera's own exposure scale.
#pragma once

#include <string_view>

enum class ExposureChoice {
  kNone,
  kAutomatic,
  kLower,
  kHigher,
};

// The choice the exposure popup reports by its option's name ("ExpOption_Auto", "ExpOption_Low",
// "ExpOption_High"); kNone for any other.
ExposureChoice ExposureChoiceOf(std::u16string_view option);

// The manual exposure one step below or above value on the camera's range: a step halves or doubles
// the exposure above the range's minimum, one stop on a camera whose scale is the exposure time,
// and stays within the range. kAutomatic and kNone give value back.
int SteppedExposure(int minimum, int maximum, int value, ExposureChoice choice);
