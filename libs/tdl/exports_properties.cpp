// Camera properties: dedicated functions, the firmware models' exposure and gain, and the generic id functions.
#include "firmware.h"
#include "handle.h"
#include "properties.h"

using namespace tdl;

namespace {

// Reads and sets camera properties for the host. Exposure and gain of models 5 to 8 travel over
// the firmware command channel, which needs the open camera itself; everything else goes through
// the shared property helpers, which take the handle and a property. Each export checks the handle
// first, then the model and the pointers where it has them, and only then touches the camera. The
// generic functions at the end do the same for a property chosen by id.
bool is_firmware_exposure_model(int model) { return model >= 5 && model <= 8; }

// Model 15 is the one gap in 1 to 17, so the exposure functions refuse it with the unknown-model
// code.
bool is_exposure_model(int model) { return model >= 1 && model <= 17 && model != 15; }

}  // namespace

TDL_API int TDL_SetManualExposure(CTDL* handle, int model, int value) {
  return guarded(handle, [&] {
    CTDL& checked_handle = checked(handle);
    require(is_exposure_model(model), TDL_ERROR_UNKNOWN_MODEL);
    // The firmware functions return an error code that is passed on, while set_manual's outcome is
    // not read here; hence the explicit 0 on the other path.
    if (is_firmware_exposure_model(model))
      return set_firmware_exposure(handle->log, open_camera(checked_handle, "SetManualExposure"), value);
    set_manual(checked_handle, "SetManualExposure", kExposure, value);
    return 0;
  });
}

TDL_API int TDL_SetAutoExposure(CTDL* handle, int model) {
  return guarded(handle, [&] {
    CTDL& checked_handle = checked(handle);
    require(is_exposure_model(model), TDL_ERROR_UNKNOWN_MODEL);
    if (is_firmware_exposure_model(model))
      return set_firmware_auto_exposure(handle->log, open_camera(checked_handle, "SetAutoExposure"));
    set_automatic(checked_handle, "SetAutoExposure", kExposure);
    return 0;
  });
}

TDL_API int TDL_GetExposureRange(CTDL* handle, int model, int* min, int* max) {
  return guarded(handle, [&] {
    CTDL& checked_handle = checked(handle);
    require(is_exposure_model(model), TDL_ERROR_UNKNOWN_MODEL);
    require(min && max, TDL_ERROR_NULL_POINTER);
    // The firmware models have a fixed range of 0 to 4000, answered below without asking for an
    // open camera.
    if (!is_firmware_exposure_model(model)) {
      read_range(checked_handle, "GetExposureRange", kExposure, TDL_ERROR_GET_RANGE, *min, *max);
      return;
    }
    *min = 0;
    *max = kFirmwareExposureMaximum;
  });
}

TDL_API int TDL_GetExposureValue(CTDL* handle, int model, int* value) {
  return guarded(handle, [&] {
    CTDL& checked_handle = checked(handle);
    require(is_exposure_model(model), TDL_ERROR_UNKNOWN_MODEL);
    require(value, TDL_ERROR_NULL_POINTER);
    // The caller's value also serves as the starting value: get_firmware_exposure writes it only
    // when the reply has the expected first two bytes.
    if (is_firmware_exposure_model(model))
      return get_firmware_exposure(handle->log, open_camera(checked_handle, "GetExposureValue"), *value);
    read_value(checked_handle, "GetExposureValue", kExposure, *value);
    return 0;
  });
}

TDL_API int TDL_SetAutoFocus(CTDL* handle) {
  return guarded(handle, [&] { set_automatic(checked(handle), "SetAutoFocus", kFocus); });
}

TDL_API int TDL_SetManualFocus(CTDL* handle, int value) {
  return guarded(handle, [&] { set_manual(checked(handle), "SetManualFocus", kFocus, value); });
}

TDL_API int TDL_GetFocusRange(CTDL* handle, int* min, int* max) {
  return guarded(handle, [&] {
    CTDL& checked_handle = checked(handle);
    require(min && max, TDL_ERROR_NULL_POINTER);
    *min = 0;
    *max = 0;
    // Unlike in the exposure range, both outputs are zeroed before the read, so numbers the host
    // left in them do not survive.
    read_range(checked_handle, "GetFocusRange", kFocus, TDL_ERROR_GET_RANGE, *min, *max);
  });
}

TDL_API int TDL_GetFocusValue(CTDL* handle, int* value) {
  return guarded(handle, [&] {
    CTDL& checked_handle = checked(handle);
    require(value, TDL_ERROR_NULL_POINTER);
    read_value(checked_handle, "GetFocusValue", kFocus, *value);
  });
}

// Each use defines four exports for one property: range, value, automatic and manual. The first
// four arguments serve twice, as the export's name after TDL_ and, turned into text, as the
// operation name handed to the helper; GetBrightnessRange gives TDL_GetBrightnessRange and
// "GetBrightnessRange". A failed range read uses the property error code here, not the range code
// of exposure and focus. Every line but the last needs its trailing backslash.
#define TDL_AMPLIFIER_FUNCTIONS(Range, Value, Auto, Manual, property)                       \
  TDL_API int TDL_##Range(CTDL* handle, int* min, int* max) {                               \
    return guarded(handle, [&] {                                                            \
      CTDL& checked_handle = checked(handle);                                               \
      require(min&& max, TDL_ERROR_NULL_POINTER);                                           \
      read_range(checked_handle, #Range, property, TDL_ERROR_GET_PROPERTY, *min, *max);     \
    });                                                                                     \
  }                                                                                         \
  TDL_API int TDL_##Value(CTDL* handle, int* value) {                                       \
    return guarded(handle, [&] {                                                            \
      CTDL& checked_handle = checked(handle);                                               \
      require(value, TDL_ERROR_NULL_POINTER);                                               \
      read_value(checked_handle, #Value, property, *value);                                 \
    });                                                                                     \
  }                                                                                         \
  TDL_API int TDL_##Auto(CTDL* handle) {                                                    \
    return guarded(handle, [&] { set_automatic(checked(handle), #Auto, property); });       \
  }                                                                                         \
  TDL_API int TDL_##Manual(CTDL* handle, int value) {                                       \
    return guarded(handle, [&] { set_manual(checked(handle), #Manual, property, value); }); \
  }

// The argument order fixes the role of each name. For the backlight, RestoreBacklightCompensation
// stands in the automatic place and SetBacklightCompensation in the manual one.
TDL_AMPLIFIER_FUNCTIONS(GetBrightnessRange, GetBrightnessValue, SetAutoBrightness, SetManualBrightness, kBrightness)
TDL_AMPLIFIER_FUNCTIONS(GetContrastRange, GetContrastValue, SetAutoContrast, SetManualContrast, kContrast)
TDL_AMPLIFIER_FUNCTIONS(GetBacklightCompensationRange, GetBacklightCompensation, RestoreBacklightCompensation,
                        SetBacklightCompensation, kBacklight)

TDL_API int TDL_GetGainValue(CTDL* handle, int model, int* value) {
  return guarded(handle, [&] {
    CTDL& checked_handle = checked(handle);
    // Gain refuses model 16 as well as 15, although the exposure functions accept 16.
    require(model >= 1 && model <= 17 && model != 15 && model != 16, TDL_ERROR_UNKNOWN_MODEL);
    require(value, TDL_ERROR_NULL_POINTER);
    if (!is_firmware_exposure_model(model)) {
      *value = 0;
      // Models outside 5 to 8 report a gain of 0 as a success, with no camera needed.
      return 0;
    }
    return get_firmware_gain(handle->log, open_camera(checked_handle, "GetGainValue"), *value);
  });
}

// The cameras choose their anti-flicker setting themselves; the host's request is accepted and not passed on.
TDL_API int TDL_SetPowerLineFrequency(CTDL* handle, int) {
  // The handle is still checked, so a null one gives the invalid-handle code; neither a start nor
  // an open camera is required.
  return guarded(handle, [&] { checked(handle); });
}

TDL_API int TDL_GetControlPropertyRange(CTDL* handle, int id, TDL_PROPERTY_RANGE* range) {
  return guarded(handle, [&] {
    CTDL& checked_handle = checked(handle);
    require(range, TDL_ERROR_NULL_POINTER);
    ControlRange read;
    // The host's own value seeds the read and comes back unchanged if read_full_range does not set
    // it, so the host should fill this field before the call.
    int value = range->value;
    int flags = 0;
    // The results go into locals and are copied to the host's structure in one step afterwards, so
    // a read that raises leaves that structure untouched. The structure's field order differs from
    // that of ControlRange.
    read_full_range(checked_handle, property_of_id(id), read, value, flags);
    *range = {value, read.defaultValue, flags, read.step, read.minimum, read.maximum};
  });
}

TDL_API int TDL_GetControlPropertyValue(CTDL* handle, int id, int* value) {
  return guarded(handle, [&] {
    CTDL& checked_handle = checked(handle);
    require(value, TDL_ERROR_NULL_POINTER);
    // The handle and the pointer are tested before the id is mapped, so their errors come first.
    read_value(checked_handle, "GetControlPropertyValue", property_of_id(id), *value);
  });
}

TDL_API int TDL_SetControlPropertyAuto(CTDL* handle, int id) {
  return guarded(handle, [&] { set_automatic(checked(handle), "SetControlPropertyAuto", property_of_id(id)); });
}

TDL_API int TDL_SetControlPropertyManual(CTDL* handle, int id, int value) {
  return guarded(handle, [&] { set_manual(checked(handle), "SetControlPropertyManual", property_of_id(id), value); });
}
