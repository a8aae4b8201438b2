// The screen recorder's exported interface: a factory for the recorder object and its error codes.
#pragma once

#include <cstdint>

// void (recorded whole seconds, bytes written, user), on the encoder thread.
typedef void (*SR_PROGRESS_CALLBACK)(int64_t seconds, int64_t bytesWritten, void* user);

// Exposes the recorder as an abstract class whose object comes from a factory function, with
// negative codes for errors and zero for none. Callers hold only the interface pointer and must
// give it back to SR_DeleteClassObject.
enum Record_Error {
  RECORD_ERROR_NONE = 0,
  RECORD_ERROR_EXCEPTION = -1,
  RECORD_ERROR_FRAME_ALLOC = -2,
  RECORD_ERROR_FILL_IMAGE = -3,
  RECORD_ERROR_SCALER = -4,
  RECORD_ERROR_SCALE = -5,
  RECORD_ERROR_RESAMPLER = -6,
  RECORD_ERROR_RESAMPLER_INIT = -7,
  RECORD_ERROR_RESAMPLE = -8,
  RECORD_ERROR_NEW_STREAM = -9,
  RECORD_ERROR_NO_ENCODER = -10,
  RECORD_ERROR_OPEN_CODEC = -11,
  RECORD_ERROR_SAMPLES_BUFFER_SIZE = -12,
  RECORD_ERROR_MALLOC = -13,
  RECORD_ERROR_FILL_AUDIO = -14,
  RECORD_ERROR_IMAGE_BUFFER_SIZE = -15,
  RECORD_ERROR_OUTPUT_CONTEXT = -16,
  RECORD_ERROR_GUESS_FORMAT = -17,
  RECORD_ERROR_OPEN_OUTPUT = -18,
  RECORD_ERROR_WRITE_HEADER = -19,
  RECORD_ERROR_NEW_PACKET = -20,
  RECORD_ERROR_SEND_FRAME = -21,
  RECORD_ERROR_RECEIVE_PACKET = -22,
  RECORD_ERROR_MAP_SCREEN = -23,
  RECORD_ERROR_DEVICE_CONTEXT = -24,
  RECORD_ERROR_REGISTER_CLASS = -25,
  RECORD_ERROR_CREATE_WINDOW = -26,
  RECORD_ERROR_TIMER = -27,
  RECORD_ERROR_ATTACH_VALUE = -28,
  RECORD_ERROR_DISPLAY_SETTINGS = -29,
  RECORD_ERROR_REGISTRY = -30,
  // The value -31 has no name: the codes step from -30 to -32, so a code is not simply a position
  // in the list.
  RECORD_ERROR_TRANSFER_ALLOC = -32,
  RECORD_ERROR_AUDIO_SETUP = -33,
  RECORD_ERROR_MICROPHONE = -34,
  RECORD_ERROR_RUN_MICROPHONE = -35,
};

// Calls go through the virtual table, so the order and signatures of these methods are part of the
// binary interface; inserting one in the middle shifts the slots that already built callers use.
class CTavoRecord {
 public:
  virtual int Initialize(const char16_t* logPath) = 0;
  virtual void Deinitialize() = 0;
  virtual bool IsMirrorDriverInstalled() = 0;
  virtual int GetMonitorCount() = 0;
  virtual int AttachMirrorDriver() = 0;
  virtual int StartRecord(bool noAudio, const char16_t* path, SR_PROGRESS_CALLBACK progress, void* user) = 0;
  virtual void StopRecord() = 0;

 protected:
  // Protected and not virtual: deleting through this pointer does not compile for callers, which
  // leaves the exported function.
  ~CTavoRecord() = default;
};

extern "C" {
__attribute__((visibility("default"))) CTavoRecord* SR_CreateClassObject();
__attribute__((visibility("default"))) void SR_DeleteClassObject(CTavoRecord* p);
}
