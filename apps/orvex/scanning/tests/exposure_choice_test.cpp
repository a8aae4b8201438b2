// The scan window's exposure choices on a camera's own exposure scale.
#include <gtest/gtest.h>

#include <climits>

#include "scanning/exposure_choice.h"

namespace {

TEST(ExposureChoice, TheOptionNamesOfThePopup) {
  EXPECT_EQ(ExposureChoiceOf(u"ExpOption_Auto"), ExposureChoice::kAutomatic);
  EXPECT_EQ(ExposureChoiceOf(u"ExpOption_Low"), ExposureChoice::kLower);
  EXPECT_EQ(ExposureChoiceOf(u"ExpOption_High"), ExposureChoice::kHigher);
  for (const char16_t* other : {u"", u"ExpOption", u"Display_ud", u"ExpOption_Low "})
    EXPECT_EQ(ExposureChoiceOf(other), ExposureChoice::kNone);
}

// A step halves or doubles the exposure above the range's minimum and never leaves the range.
TEST(ExposureChoice, AStepIsOneStopWithinTheRange) {
  using enum ExposureChoice;
  const struct {
    int minimum, maximum, value;
    ExposureChoice choice;
    int stepped;
  } cases[] = {
      {1, 5000, 156, kLower, 78},  // a UVC-like scale of exposure time, at its automatic value
      {1, 5000, 156, kHigher, 311},
      {1, 5000, 1, kLower, 1},  // at the ends the step stays there
      {1, 5000, 1, kHigher, 2},
      {1, 5000, 4000, kHigher, 5000},
      {0, 4000, 2000, kLower, 1000},  // the firmware models' scale
      {0, 4000, 0, kHigher, 1},
      {1, 5000, 9000, kLower, 2500},  // a value the camera reports outside its range is taken at the end
      {INT_MIN, INT_MAX, 0, kHigher, INT_MAX},
      {INT_MIN, INT_MAX, INT_MAX, kLower, -1},
      {5000, 1, 156, kLower, 156},  // no range: nothing to step in
      {1, 5000, 156, kAutomatic, 156},
      {1, 5000, 156, kNone, 156},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SteppedExposure(c.minimum, c.maximum, c.value, c.choice), c.stepped)
        << c.minimum << ".." << c.maximum << " from " << c.value;
  }
}

}  // namespace
