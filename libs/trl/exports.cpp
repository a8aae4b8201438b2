// The recorder's exports: arguments checked in order, then the recorder.
#include <new>
#include <span>

#include <trl/trl.h>
#include <tul/tul.h>
#include <win/text.h>

#include "recorder.h"

namespace {

// Guards the C entry points and then hands the work to the recorder behind the handle. Each call
// that takes a handle tests it first and its other arguments in a fixed order, and the first
// failing test decides the returned code. TRL_Startup opens a recording, the two encode calls
// queue pictures and sound into it, and TRL_Cleanup finishes it, after which the same handle can
// be started again.
bool is_recordable_format(int format) { return format == TIL_DIB_RGB || format == TIL_DIB_BGR; }

}  // namespace

extern "C" {

TRL_HANDLE TRL_Create() { return new (std::nothrow) trl_recorder; }

int TRL_Delete(TRL_HANDLE handle) {
  if (handle == nullptr) return TRL_ERROR_INVALID_HANDLE;
  // Members are destroyed in reverse order, the lock and the file before the encoders that call
  // back into them, so the recording has to be stopped first.
  trl::stop_recording(*handle);
  delete handle;
  return TRL_ERROR_NONE;
}

int TRL_Startup(TRL_HANDLE handle, TIL_HANDLE til, const char16_t* mp4Path, const TRL_RATE* rate,
                const TRL_VIDEO* video, const TDL_AUDIO_FORMAT* audio, TRL_PROGRESS_CALLBACK cb, void* user) {
  if (handle == nullptr) return TRL_ERROR_INVALID_HANDLE;
  if (til == nullptr || mp4Path == nullptr || rate == nullptr || video == nullptr || audio == nullptr ||
      cb == nullptr) {
    return TRL_ERROR_NULL_POINTER;
  }
  // A recording still running is finished into its own file before the next one starts.
  trl::stop_recording(*handle);
  // The encoder callbacks read these fields, so they are set after the old recording has stopped
  // and before the new encoders start.
  handle->progress = cb;
  handle->user = user;
  handle->bytes_written = 0;
  handle->first_video_ms = 0;
  // The temporary UTF-8 string lives until the call returns, so start_recording may use the
  // pointer but not keep it.
  return trl::start_recording(*handle, til, win::utf16_to_utf8(mp4Path).c_str(), *rate, *video, *audio);
}

int TRL_Cleanup(TRL_HANDLE handle) {
  if (handle == nullptr) return TRL_ERROR_INVALID_HANDLE;
  // A recording that could not be finished into its file is no success.
  return trl::stop_recording(*handle) ? TRL_ERROR_NONE : TRL_ERROR_CREATE_MP4;
}

int TRL_X264Encode(TRL_HANDLE handle, const TGL_TEXT* text, int rotation, int scalePercent, int format,
                   int64_t timestampMs, int width, int height, const uint8_t* pixels) {
  if (handle == nullptr) return TRL_ERROR_INVALID_HANDLE;
  if (width < 1 || height < 1) return TRL_ERROR_INVALID_SIZE;
  if (!is_recordable_format(format)) return TRL_ERROR_DIB_FORMAT;
  if (pixels == nullptr) return TRL_ERROR_NULL_POINTER;
  return handle->video.queue(text, {rotation, scalePercent, format, timestampMs, width, height, pixels});
}

int TRL_FAACEncode(TRL_HANDLE handle, int64_t timestampMs, int length, const uint8_t* pcm) {
  if (handle == nullptr) return TRL_ERROR_INVALID_HANDLE;
  // A zero length is refused as a size error, even when pcm is null too.
  if (length <= 0) return TRL_ERROR_INVALID_SIZE;
  if (pcm == nullptr) return TRL_ERROR_NULL_POINTER;
  return handle->audio.queue(timestampMs, {pcm, std::size_t(length)});
}

}  // extern "C"
