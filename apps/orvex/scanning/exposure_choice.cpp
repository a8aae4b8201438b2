// What the scan window's exposure choices do on the camera's own exposure scale.
#include "scanning/exposure_choice.h"

#include <algorithm>
#include <cstdint>

ExposureChoice ExposureChoiceOf(std::u16string_view option) {
  if (option == u"ExpOption_Auto") return ExposureChoice::kAutomatic;
  if (option == u"ExpOption_Low") return ExposureChoice::kLower;
  if (option == u"ExpOption_High") return ExposureChoice::kHigher;
  return ExposureChoice::kNone;
}

int SteppedExposure(int minimum, int maximum, int value, ExposureChoice choice) {
  if (maximum < minimum || (choice != ExposureChoice::kLower && choice != ExposureChoice::kHigher)) return value;
  // 64-bit: a camera's range may span most of int.
  const std::int64_t span = std::int64_t(maximum) - minimum;
  const std::int64_t above = std::clamp<std::int64_t>(std::int64_t(value) - minimum, 0, span);
  const std::int64_t stepped = choice == ExposureChoice::kLower ? above / 2 : std::max<std::int64_t>(above * 2, 1);
  return int(minimum + std::min(stepped, span));
}
