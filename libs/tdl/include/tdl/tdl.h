// LibTDL: cameras and microphones, their properties, the cameras' firmware channel, scan button and identity.
//
// Wide text is UTF-16 in char16_t. Device lists are library blocks: free each entry's resolutions,
// then the list, with TUL_Free. Every function but TDL_Create and TDL_GetErrorStr takes the handle
// first and returns a tdl_error code (0 success, 1 general failure).
#pragma once

#include <win/types.h>

#include <cstddef>
#include <cstdint>

// Declares the C-linkage interface through which a host drives cameras and microphones behind one
// opaque handle. The usual course is to create and start up the handle, list the devices, open one
// by a text key, start the preview, and later stop and close it. Pictures and sound come back
// through callbacks of one signature, in which the format code separates sound from pictures. The
// structs are memory layouts shared by host and library, so the static_asserts pin their sizes and
// offsets, and changing a field breaks the build rather than the hosts.
#define TDL_API extern "C" __attribute__((visibility("default")))

// Only declared here, so a host can hold a pointer to the handle but cannot build one or read its
// fields. Despite the C linkage the header needs a C++ compiler.
class CTDL;
struct CLog;

// The general failure, 1, has no enumerator in this list, so a host that switches over these names
// must handle 1 separately. The underlying type is fixed to int to match what the exports return.
enum tdl_error : int {
  TDL_ERROR_NONE = 0,
  TDL_ERROR_INVALID_HANDLE = 2,
  TDL_ERROR_INVALID_DATA_LENGTH = 3,
  TDL_ERROR_NULL_POINTER = 4,
  TDL_ERROR_NO_DEVICES = 5,
  TDL_ERROR_INVALID_STREAM_FORMAT = 6,
  TDL_ERROR_CREATE_INSTANCE = 7,
  TDL_ERROR_SET_FILTER_GRAPH = 8,
  TDL_ERROR_QUERY_INTERFACE = 9,
  TDL_ERROR_ADD_FILTER = 10,
  TDL_ERROR_RUN = 11,
  TDL_ERROR_PAUSE = 12,
  TDL_ERROR_STOP = 13,
  TDL_ERROR_PROPERTY = 14,
  TDL_ERROR_CREATE_ENUMERATOR = 15,
  TDL_ERROR_FIND_PIN = 16,
  TDL_ERROR_GET_FILTER_PIN = 17,
  TDL_ERROR_CONNECT = 18,
  TDL_ERROR_SET_CALLBACK = 19,
  TDL_ERROR_FIND_INTERFACE = 20,
  TDL_ERROR_GET_FORMAT = 21,
  TDL_ERROR_SET_FORMAT = 22,
  TDL_ERROR_SET_SYNC_SOURCE = 23,
  TDL_ERROR_SET_ALLOCATOR = 24,
  TDL_ERROR_UNKNOWN_MODEL = 25,
  TDL_ERROR_INVALID_MODEL_LIST = 26,
  TDL_ERROR_GET_RANGE = 27,
  TDL_ERROR_SET_PROPERTY = 28,
  TDL_ERROR_GET_PROPERTY = 29,
  TDL_ERROR_GET_PAGES = 30,
  TDL_ERROR_PROPERTY_FRAME = 31,
};

struct TDL_RESOLUTION {
  int32_t width;
  int32_t height;
};
// The host steps through TDL_DEVICE::resolutions as an array, so the 8-byte stride is part of the
// interface.
static_assert(sizeof(TDL_RESOLUTION) == 8);

// One list entry with its text stored inline; only the resolutions are a separate block, which is
// why they are freed before the list that points to them.
struct TDL_DEVICE {
  char16_t friendlyName[64];
  char16_t devicePath[128];
  int32_t resolutionCount;
  TDL_RESOLUTION* resolutions;
};
static_assert(offsetof(TDL_DEVICE, devicePath) == 128);
static_assert(offsetof(TDL_DEVICE, resolutionCount) == 384);
// The count ends at byte 388 and an 8-byte pointer must be aligned, so 4 bytes of padding put it
// at 392. With 4-byte pointers it would sit at 388 and this check would stop the build.
static_assert(offsetof(TDL_DEVICE, resolutions) == 392);
static_assert(sizeof(TDL_DEVICE) == 400);

// In: format 0 MJPG, 1 YUY2, other values keep the camera's; width and height used when both are above 0.
// Out: format 0 MJPG, 1 YUY2, -1 neither; the negotiated size; frames per second.
struct TDL_FORMAT {
  int32_t format;
  int32_t width;
  int32_t height;
  int32_t fps;
};
static_assert(sizeof(TDL_FORMAT) == 16);

// Filled in when a microphone is opened: the host may pass zeros and read back, for example, tag
// 1, 2 channels, 44100 Hz and 16 bits. Tag 1 is PCM in WAVE numbering and is unrelated to the
// format code 10 that the frame callback reports for sound.
struct TDL_AUDIO_FORMAT {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplesPerSec;
  uint16_t bitsPerSample;
};
static_assert(offsetof(TDL_AUDIO_FORMAT, channels) == 2);
static_assert(offsetof(TDL_AUDIO_FORMAT, samplesPerSec) == 4);
static_assert(offsetof(TDL_AUDIO_FORMAT, bitsPerSample) == 8);
// The fields take 10 bytes; the 4-byte alignment of samplesPerSec rounds the size up to 12.
static_assert(sizeof(TDL_AUDIO_FORMAT) == 12);

// flags: 1 automatic, 2 manual (the current mode).
struct TDL_PROPERTY_RANGE {
  int32_t value;
  int32_t defaultValue;
  int32_t flags;
  int32_t step;
  int32_t minimum;
  int32_t maximum;
};
static_assert(sizeof(TDL_PROPERTY_RANGE) == 24);

struct TDL_MODEL {
  int32_t model;
  char16_t name[64];
  char16_t idKey[128];
  char16_t pathKey[128];
  int32_t reserved;
};
static_assert(offsetof(TDL_MODEL, name) == 4);
static_assert(offsetof(TDL_MODEL, idKey) == 132);
static_assert(offsetof(TDL_MODEL, pathKey) == 388);
static_assert(offsetof(TDL_MODEL, reserved) == 644);
// The host passes an array of these, so the stride matters: 4 + 128 + 256 + 256 + 4 bytes make
// 648, with no padding.
static_assert(sizeof(TDL_MODEL) == 648);

// format 0 MJPG, 1 YUY2, 10 PCM sound; data is valid only during the call.
typedef void (*TDL_FRAME_CALLBACK)(int format, int width, int height, int64_t timestampMs, const uint8_t* data,
                                   int length, void* user);
// Runs on the scan watch's polling thread. Polling stands still until it returns, and stopping the
// watch joins that thread, so the callback must not wait for a stop.
typedef void (*TDL_SCAN_CALLBACK)(void* user);

// Handle and device lists.
TDL_API CTDL* TDL_Create();
TDL_API int TDL_Delete(CTDL* handle);
TDL_API int TDL_Startup(CTDL* handle, CLog* log);
TDL_API int TDL_Cleanup(CTDL* handle);
TDL_API const char16_t* TDL_GetErrorStr(int code);
TDL_API int TDL_GetDeviceList(CTDL* handle, int* count, TDL_DEVICE** list);
// Uses the same entry type as the camera list, but a microphone has an empty devicePath and a null
// resolutions pointer, so it is chosen by name.
TDL_API int TDL_GetAudioDeviceList(CTDL* handle, int* count, TDL_DEVICE** list);

// Capture and preview.
TDL_API int TDL_OpenDevice(CTDL* handle, HWND notifyWindow, UINT notifyMessage, const char16_t* videoKey,
                           TDL_FORMAT* video, TDL_FRAME_CALLBACK videoCallback, const char16_t* audioKey,
                           TDL_AUDIO_FORMAT* audio, TDL_FRAME_CALLBACK audioCallback, void* user);
// Takes a still callback where TDL_OpenDevice takes a microphone; a session has a single second
// branch, which serves one or the other.
TDL_API int TDL_OpenDeviceEx(CTDL* handle, HWND notifyWindow, UINT notifyMessage, const char16_t* videoKey,
                             TDL_FORMAT* video, TDL_FRAME_CALLBACK videoCallback, TDL_FRAME_CALLBACK stillCallback,
                             void* user);
TDL_API int TDL_CloseDevice(CTDL* handle);
TDL_API int TDL_StartPreview(CTDL* handle);
TDL_API int TDL_PausePreview(CTDL* handle, int pause);
TDL_API int TDL_StopPreview(CTDL* handle);
TDL_API int TDL_GetDeviceStatus(CTDL* handle);
TDL_API int TDL_DisplayProperty(CTDL* handle, HWND parent);

// Camera properties.
TDL_API int TDL_SetManualExposure(CTDL* handle, int model, int value);
TDL_API int TDL_SetAutoExposure(CTDL* handle, int model);
TDL_API int TDL_GetExposureRange(CTDL* handle, int model, int* min, int* max);
TDL_API int TDL_GetExposureValue(CTDL* handle, int model, int* value);
TDL_API int TDL_SetAutoFocus(CTDL* handle);
TDL_API int TDL_SetManualFocus(CTDL* handle, int value);
TDL_API int TDL_GetFocusRange(CTDL* handle, int* min, int* max);
TDL_API int TDL_GetFocusValue(CTDL* handle, int* value);
TDL_API int TDL_GetBrightnessRange(CTDL* handle, int* min, int* max);
TDL_API int TDL_GetContrastRange(CTDL* handle, int* min, int* max);
TDL_API int TDL_GetBacklightCompensationRange(CTDL* handle, int* min, int* max);
TDL_API int TDL_GetBrightnessValue(CTDL* handle, int* value);
TDL_API int TDL_GetContrastValue(CTDL* handle, int* value);
TDL_API int TDL_GetBacklightCompensation(CTDL* handle, int* value);
TDL_API int TDL_SetAutoBrightness(CTDL* handle);
TDL_API int TDL_SetAutoContrast(CTDL* handle);
TDL_API int TDL_RestoreBacklightCompensation(CTDL* handle);
TDL_API int TDL_SetManualBrightness(CTDL* handle, int value);
TDL_API int TDL_SetManualContrast(CTDL* handle, int value);
TDL_API int TDL_SetBacklightCompensation(CTDL* handle, int value);
TDL_API int TDL_GetGainValue(CTDL* handle, int model, int* value);
TDL_API int TDL_SetPowerLineFrequency(CTDL* handle, int hz);
// The id is the generic number that property_of_id maps: 7 is amplifier control 0, brightness, and
// 15 is amplifier control 8, backlight compensation.
TDL_API int TDL_GetControlPropertyRange(CTDL* handle, int id, TDL_PROPERTY_RANGE* range);
TDL_API int TDL_GetControlPropertyValue(CTDL* handle, int id, int* value);
TDL_API int TDL_SetControlPropertyAuto(CTDL* handle, int id);
TDL_API int TDL_SetControlPropertyManual(CTDL* handle, int id, int value);

// Firmware channel and scan button.
TDL_API int TDL_SendInstruct(CTDL* handle, int command, const uint8_t* data, int length);
TDL_API int TDL_RecvInstruct(CTDL* handle, int command, uint8_t* buffer, int length);
// ScanWatch::start leaves a running watch untouched, so a new model, callback or user pointer
// takes effect only after a stop. The user pointer must stay valid until then.
TDL_API int TDL_StartDetectHardwareScan(CTDL* handle, int model, TDL_SCAN_CALLBACK callback, void* user);
// ScanWatch::stop cuts the pause between polls short and waits for the thread, so no scan callback
// is running once it has returned.
TDL_API int TDL_StopDetectHardwareScan(CTDL* handle);

// Device identity. The serial number buffer holds 24 bytes.
TDL_API int TDL_GetDeviceModel(CTDL* handle, int count, TDL_MODEL* table, int* model, char16_t* idKeyOut,
                               char16_t* pathKeyOut);
TDL_API int TDL_GetSerialNumber(CTDL* handle, int model, uint8_t* out);
TDL_API int TDL_QuerySerialNumber(CTDL* handle, int model, const char16_t* pathKey, uint8_t* out);
