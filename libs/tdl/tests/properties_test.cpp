// Camera properties, end to end on the virtual camera.
#include "error_codes.h"
#include "open_camera.h"

using namespace tdl::testing;

// Sets, resets and reads camera properties through the exports on an open virtual camera, first by
// named functions and then by generic property ids. Most checks write a value and then switch to
// automatic or restore it, so that the later read must differ from what was written. The last test
// runs the calls on a handle with no device, to pin down which error comes first.
TEST(TdlProperties, FocusManualAndAutomatic) {
  OpenCamera camera("mjpg 640x480\n");
  int min = -1;
  int max = -1;
  ASSERT_EQ(TDL_GetFocusRange(camera.handle(), &min, &max), 0);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 1023);
  // 512 differs from the default of 300, so the read after the switch to automatic cannot pass on
  // a leftover value.
  ASSERT_EQ(TDL_SetManualFocus(camera.handle(), 512), 0);
  int value = 0;
  ASSERT_EQ(TDL_GetFocusValue(camera.handle(), &value), 0);
  EXPECT_EQ(value, 512);
  // In automatic mode the default is reported.
  ASSERT_EQ(TDL_SetAutoFocus(camera.handle()), 0);
  ASSERT_EQ(TDL_GetFocusValue(camera.handle(), &value), 0);
  EXPECT_EQ(value, 300);
}

TEST(TdlProperties, AmplifierFunctions) {
  OpenCamera camera("mjpg 640x480\n");
  int min = 0;
  int max = 0;
  int value = 0;
  ASSERT_EQ(TDL_GetBrightnessRange(camera.handle(), &min, &max), 0);
  EXPECT_EQ(min, -64);
  EXPECT_EQ(max, 64);
  ASSERT_EQ(TDL_SetManualBrightness(camera.handle(), 10), 0);
  ASSERT_EQ(TDL_GetBrightnessValue(camera.handle(), &value), 0);
  EXPECT_EQ(value, 10);
  // A value the camera refuses comes back as an error and is not clamped. The accepted 50 that
  // follows is then replaced by 32 once automatic mode is set.
  EXPECT_EQ(TDL_SetManualContrast(camera.handle(), 1000), TDL_ERROR_SET_PROPERTY);
  ASSERT_EQ(TDL_SetManualContrast(camera.handle(), 50), 0);
  ASSERT_EQ(TDL_SetAutoContrast(camera.handle()), 0);
  ASSERT_EQ(TDL_GetContrastValue(camera.handle(), &value), 0);
  EXPECT_EQ(value, 32);
  // Moves the setting to 2, the top of its range, so that the 1 read after the restore shows a
  // real change.
  ASSERT_EQ(TDL_SetBacklightCompensation(camera.handle(), 2), 0);
  ASSERT_EQ(TDL_RestoreBacklightCompensation(camera.handle()), 0);
  ASSERT_EQ(TDL_GetBacklightCompensation(camera.handle(), &value), 0);
  EXPECT_EQ(value, 1);
  ASSERT_EQ(TDL_GetBacklightCompensationRange(camera.handle(), &min, &max), 0);
  EXPECT_EQ(max, 2);
}

TEST(TdlProperties, GenericIdsFollowTheMap) {
  OpenCamera camera("mjpg 640x480\n");
  struct Case {
    int id;
    int minimum;
    int maximum;
    int defaultValue;
  };
  // 7 brightness, 4 exposure, 16 gain, 2 roll (the image quality level).
  const Case cases[] = {{7, -64, 64, 0}, {4, 1, 5000, 156}, {16, 0, 255, 32}, {2, 0, 3, 0}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.id);
    TDL_PROPERTY_RANGE range{};
    ASSERT_EQ(TDL_GetControlPropertyRange(camera.handle(), test.id, &range), 0);
    EXPECT_EQ(range.minimum, test.minimum);
    EXPECT_EQ(range.maximum, test.maximum);
    EXPECT_EQ(range.defaultValue, test.defaultValue);
  }
  // Pan is not on this camera, and ids outside the map are pan.
  TDL_PROPERTY_RANGE range{};
  // 40 lies outside the map and falls back to pan, so it fails in the same way as id 0.
  EXPECT_EQ(TDL_GetControlPropertyRange(camera.handle(), 40, &range), TDL_ERROR_GET_PROPERTY);
  EXPECT_EQ(TDL_GetControlPropertyRange(camera.handle(), 0, &range), TDL_ERROR_GET_PROPERTY);

  // 3 is the maximum listed for id 2 above, so the upper bound itself has to be accepted.
  ASSERT_EQ(TDL_SetControlPropertyManual(camera.handle(), 2, 3), 0);
  int value = 0;
  ASSERT_EQ(TDL_GetControlPropertyValue(camera.handle(), 2, &value), 0);
  EXPECT_EQ(value, 3);
  ASSERT_EQ(TDL_SetControlPropertyManual(camera.handle(), 8, 60), 0);
  ASSERT_EQ(TDL_SetControlPropertyAuto(camera.handle(), 8), 0);
  ASSERT_EQ(TDL_GetControlPropertyValue(camera.handle(), 8, &value), 0);
  EXPECT_EQ(value, 32);
  ASSERT_EQ(TDL_GetControlPropertyRange(camera.handle(), 6, &range), 0);
  ASSERT_EQ(TDL_SetControlPropertyAuto(camera.handle(), 6), 0);
  ASSERT_EQ(TDL_GetControlPropertyRange(camera.handle(), 6, &range), 0);
  // The flags tell the current mode: 1 after the automatic call, and 2 after the manual call
  // below, which also makes the range report 100 as the current value.
  EXPECT_EQ(range.flags, 1);
  ASSERT_EQ(TDL_SetControlPropertyManual(camera.handle(), 6, 100), 0);
  ASSERT_EQ(TDL_GetControlPropertyRange(camera.handle(), 6, &range), 0);
  EXPECT_EQ(range.flags, 2);
  EXPECT_EQ(range.value, 100);
}

TEST(TdlProperties, WithoutAnOpenDevice) {
  StartedHandle device;
  int value = 0;
  TDL_PROPERTY_RANGE range{};
  EXPECT_EQ(TDL_GetFocusValue(device.handle, &value), TDL_ERROR_GENERAL);
  EXPECT_EQ(TDL_SetManualExposure(device.handle, 1, 1000), TDL_ERROR_GENERAL);
  EXPECT_EQ(TDL_SetManualExposure(device.handle, 6, 1000), TDL_ERROR_GENERAL);
  EXPECT_EQ(TDL_GetControlPropertyRange(device.handle, 7, &range), TDL_ERROR_GENERAL);
  EXPECT_EQ(TDL_SetAutoBrightness(device.handle), TDL_ERROR_GENERAL);
  // The exception in this list: it succeeds with no device open, while the property calls around
  // it fail.
  EXPECT_EQ(TDL_SetPowerLineFrequency(device.handle, 50), 0);
  EXPECT_EQ(TDL_GetFocusValue(nullptr, &value), TDL_ERROR_INVALID_HANDLE);
  // The pointer is checked before the device, otherwise this would give TDL_ERROR_GENERAL like the
  // first call.
  EXPECT_EQ(TDL_GetFocusValue(device.handle, nullptr), TDL_ERROR_NULL_POINTER);
}
