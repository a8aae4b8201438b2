// Camera properties: dedicated functions, the firmware models' exposure and gain, and the generic id functions.
#include "firmware.h"
#include "handle.h"
#include "properties.h"

using namespace tdl;

namespace {

bool is_firmware_exposure_model(int model) { return model >= 5 && model <= 8; }

bool is_exposure_model(int model) { return model >= 1 && model <= 17 && model != 15; }

}  // namespace

#define TDL_CHECK_HANDLE(handle) \
  if (!(handle)) return TDL_ERROR_INVALID_HANDLE;

TDL_API int TDL_SetManualExposure(CTDL* handle, int model, int value) {
  TDL_CHECK_HANDLE(handle)
  if (!is_exposure_model(model)) return TDL_ERROR_UNKNOWN_MODEL;
  if (!is_firmware_exposure_model(model)) return set_manual(*handle, "SetManualExposure", exposure, value);
  Camera* camera = open_camera(*handle, "SetManualExposure");
  return camera ? set_firmware_exposure(handle->log, *camera, value) : TDL_ERROR_GENERAL;
}

TDL_API int TDL_SetAutoExposure(CTDL* handle, int model) {
  TDL_CHECK_HANDLE(handle)
  if (!is_exposure_model(model)) return TDL_ERROR_UNKNOWN_MODEL;
  if (!is_firmware_exposure_model(model)) return set_automatic(*handle, "SetAutoExposure", exposure);
  Camera* camera = open_camera(*handle, "SetAutoExposure");
  return camera ? set_firmware_auto_exposure(handle->log, *camera) : TDL_ERROR_GENERAL;
}

TDL_API int TDL_GetExposureRange(CTDL* handle, int model, int* min, int* max) {
  TDL_CHECK_HANDLE(handle)
  if (!is_exposure_model(model)) return TDL_ERROR_UNKNOWN_MODEL;
  if (!min || !max) return TDL_ERROR_NULL_POINTER;
  if (!is_firmware_exposure_model(model))
    return read_range(*handle, "GetExposureRange", exposure, TDL_ERROR_GET_RANGE, *min, *max);
  *min = 0;
  *max = kFirmwareExposureMaximum;
  return 0;
}

TDL_API int TDL_GetExposureValue(CTDL* handle, int model, int* value) {
  TDL_CHECK_HANDLE(handle)
  if (!is_exposure_model(model)) return TDL_ERROR_UNKNOWN_MODEL;
  if (!value) return TDL_ERROR_NULL_POINTER;
  if (!is_firmware_exposure_model(model)) return read_value(*handle, "GetExposureValue", exposure, *value);
  Camera* camera = open_camera(*handle, "GetExposureValue");
  return camera ? get_firmware_exposure(handle->log, *camera, *value) : TDL_ERROR_GENERAL;
}

TDL_API int TDL_SetAutoFocus(CTDL* handle) {
  TDL_CHECK_HANDLE(handle)
  return set_automatic(*handle, "SetAutoFocus", focus);
}

TDL_API int TDL_SetManualFocus(CTDL* handle, int value) {
  TDL_CHECK_HANDLE(handle)
  return set_manual(*handle, "SetManualFocus", focus, value);
}

TDL_API int TDL_GetFocusRange(CTDL* handle, int* min, int* max) {
  TDL_CHECK_HANDLE(handle)
  if (!min || !max) return TDL_ERROR_NULL_POINTER;
  *min = 0;
  *max = 0;
  return read_range(*handle, "GetFocusRange", focus, TDL_ERROR_GET_RANGE, *min, *max);
}

TDL_API int TDL_GetFocusValue(CTDL* handle, int* value) {
  TDL_CHECK_HANDLE(handle)
  if (!value) return TDL_ERROR_NULL_POINTER;
  return read_value(*handle, "GetFocusValue", focus, *value);
}

#define TDL_AMPLIFIER_FUNCTIONS(Range, Value, Auto, Manual, property)                 \
  TDL_API int TDL_##Range(CTDL* handle, int* min, int* max) {                         \
    TDL_CHECK_HANDLE(handle)                                                          \
    if (!min || !max) return TDL_ERROR_NULL_POINTER;                                  \
    return read_range(*handle, #Range, property, TDL_ERROR_GET_PROPERTY, *min, *max); \
  }                                                                                   \
  TDL_API int TDL_##Value(CTDL* handle, int* value) {                                 \
    TDL_CHECK_HANDLE(handle)                                                          \
    if (!value) return TDL_ERROR_NULL_POINTER;                                        \
    return read_value(*handle, #Value, property, *value);                             \
  }                                                                                   \
  TDL_API int TDL_##Auto(CTDL* handle) {                                              \
    TDL_CHECK_HANDLE(handle)                                                          \
    return set_automatic(*handle, #Auto, property);                                   \
  }                                                                                   \
  TDL_API int TDL_##Manual(CTDL* handle, int value) {                                 \
    TDL_CHECK_HANDLE(handle)                                                          \
    return set_manual(*handle, #Manual, property, value);                             \
  }

TDL_AMPLIFIER_FUNCTIONS(GetBrightnessRange, GetBrightnessValue, SetAutoBrightness, SetManualBrightness, brightness)
TDL_AMPLIFIER_FUNCTIONS(GetContrastRange, GetContrastValue, SetAutoContrast, SetManualContrast, contrast)
TDL_AMPLIFIER_FUNCTIONS(GetBacklightCompensationRange, GetBacklightCompensation, RestoreBacklightCompensation,
                        SetBacklightCompensation, backlight)

TDL_API int TDL_GetGainValue(CTDL* handle, int model, int* value) {
  TDL_CHECK_HANDLE(handle)
  if (model < 1 || model > 17 || model == 15 || model == 16) return TDL_ERROR_UNKNOWN_MODEL;
  if (!value) return TDL_ERROR_NULL_POINTER;
  if (!is_firmware_exposure_model(model)) {
    *value = 0;
    return 0;
  }
  Camera* camera = open_camera(*handle, "GetGainValue");
  return camera ? get_firmware_gain(handle->log, *camera, *value) : TDL_ERROR_GENERAL;
}

// The cameras choose their anti-flicker setting themselves; the host's request is accepted and not passed on.
TDL_API int TDL_SetPowerLineFrequency(CTDL* handle, int) {
  TDL_CHECK_HANDLE(handle)
  return 0;
}

TDL_API int TDL_GetControlPropertyRange(CTDL* handle, int id, TDL_PROPERTY_RANGE* range) {
  TDL_CHECK_HANDLE(handle)
  if (!range) return TDL_ERROR_NULL_POINTER;
  ControlRange read;
  int value = range->value;
  int flags = 0;
  if (int code = read_full_range(*handle, property_of_id(id), read, value, flags)) return code;
  *range = {value, read.defaultValue, flags, read.step, read.minimum, read.maximum};
  return 0;
}

TDL_API int TDL_GetControlPropertyValue(CTDL* handle, int id, int* value) {
  TDL_CHECK_HANDLE(handle)
  if (!value) return TDL_ERROR_NULL_POINTER;
  return read_value(*handle, "GetControlPropertyValue", property_of_id(id), *value);
}

TDL_API int TDL_SetControlPropertyAuto(CTDL* handle, int id) {
  TDL_CHECK_HANDLE(handle)
  return set_automatic(*handle, "SetControlPropertyAuto", property_of_id(id));
}

TDL_API int TDL_SetControlPropertyManual(CTDL* handle, int id, int value) {
  TDL_CHECK_HANDLE(handle)
  return set_manual(*handle, "SetControlPropertyManual", property_of_id(id), value);
}
