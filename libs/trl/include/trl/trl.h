// LibTRL: camera frames to H.264 (text burned in) and microphone PCM to AAC, written into one MP4 file.
#pragma once

#include <cstddef>
#include <cstdint>

#include <tdl/tdl.h>
#include <tgl/tgl.h>
#include <til/til.h>

#define TRL_API extern "C" __attribute__((visibility("default")))

enum trl_error : int {
  TRL_ERROR_NONE = 0,
  TRL_ERROR_INVALID_HANDLE = 1,
  TRL_ERROR_INVALID_SIZE = 2,
  TRL_ERROR_NULL_POINTER = 3,
  TRL_ERROR_DIB_FORMAT = 4,
  TRL_ERROR_NON_PCM = 5,
  TRL_ERROR_INVALID_TRACK = 6,
  TRL_ERROR_INVALID_NAL_UNIT = 7,
  TRL_ERROR_OUT_OF_MEMORY = 8,
  TRL_ERROR_UNICODE_TO_UTF8 = 9,
  TRL_ERROR_AUDIO_ENCODER_OPEN = 10,
  TRL_ERROR_AUDIO_ENCODER_GET_CONFIG = 11,
  TRL_ERROR_AUDIO_ENCODER_SET_CONFIG = 12,
  TRL_ERROR_CREATE_PORT = 13,
  TRL_ERROR_CREATE_THREAD = 14,
  TRL_ERROR_POST_PACKET = 15,
  TRL_ERROR_DIB_SCALE = 16,
  TRL_ERROR_DIB_TO_NV12 = 17,
  TRL_ERROR_VIDEO_ENCODER_OPEN = 18,
  TRL_ERROR_PICTURE_ALLOC = 19,
  TRL_ERROR_ENCODE_PICTURE = 20,
  TRL_ERROR_CREATE_MP4 = 21,
};

// mode: 1 average bit rate (value kbit/s), 2 constant quantiser, 3 constant rate factor;
// any other mode keeps the encoder preset's rate control.
struct TRL_RATE {
  int32_t mode;
  int32_t value;
};
static_assert(sizeof(TRL_RATE) == 8);
static_assert(offsetof(TRL_RATE, value) == 4);

// fps is the frame rate and also the key-frame interval.
struct TRL_VIDEO {
  int32_t reserved;
  int32_t width;
  int32_t height;
  int32_t fps;
};
static_assert(sizeof(TRL_VIDEO) == 16);
static_assert(offsetof(TRL_VIDEO, width) == 4);
static_assert(offsetof(TRL_VIDEO, height) == 8);
static_assert(offsetof(TRL_VIDEO, fps) == 12);

// Called on the video encoder thread after each encoded frame reached the file.
typedef void (*TRL_PROGRESS_CALLBACK)(int64_t elapsedMs, int64_t bytesWritten, void* user);

typedef struct trl_recorder* TRL_HANDLE;

TRL_API TRL_HANDLE TRL_Create();
TRL_API int TRL_Delete(TRL_HANDLE handle);
// An all-zero audio format, what a camera without a microphone has, records pictures only.
TRL_API int TRL_Startup(TRL_HANDLE handle, TIL_HANDLE til, const char16_t* mp4Path, const TRL_RATE* rate,
                        const TRL_VIDEO* video, const TDL_AUDIO_FORMAT* audio, TRL_PROGRESS_CALLBACK cb, void* user);
TRL_API int TRL_Cleanup(TRL_HANDLE handle);
// format 0 (RGB) or 3 (BGR); pixels are height rows of ((width * 24 + 31) / 32) * 4 bytes, top row first.
TRL_API int TRL_X264Encode(TRL_HANDLE handle, const TGL_TEXT* text, int rotation, int scalePercent, int format,
                           int64_t timestampMs, int width, int height, const uint8_t* pixels);
TRL_API int TRL_FAACEncode(TRL_HANDLE handle, int64_t timestampMs, int length, const uint8_t* pcm);
// The constant English text of a trl_error code, or NULL for a code the table lacks.
TRL_API const char16_t* TRL_GetErrorStr(int code);
