// The grabber's settings, counted start-up and the records it hands out.
#include "grabber.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <win/text.h>

namespace {

// Constructed when the library loads, destroyed when it unloads; nobody makes another.
CTavoCammerGrabber the_grabber;

}  // namespace

CTavoCammerGrabber& CTavoCammerGrabber::instance() { return the_grabber; }

// The setters here store what they are given without checking it.
void CTavoCammerGrabber::SetHostWindow(HWND host) { host_ = host; }
int CTavoCammerGrabber::GetState() { return state_.load(); }
void CTavoCammerGrabber::SetStopMessage(UINT id) { stop_message_ = id; }
void CTavoCammerGrabber::SetDeviceEventMessage(UINT id) { device_event_message_ = id; }
void CTavoCammerGrabber::SetFrameMessage(UINT id, DWORD threadId) {
  frame_message_ = id;
  frame_thread_ = threadId;
}
void CTavoCammerGrabber::SetPlayFrameMessage(UINT id) { play_frame_message_ = id; }
void CTavoCammerGrabber::SetRecordProgressMessage(UINT id) { progress_message_ = id; }
void CTavoCammerGrabber::SetImagePairMessage(UINT id) { image_pair_message_ = id; }
void CTavoCammerGrabber::StretchRecord(bool stretch) { stretch_ = stretch; }
int CTavoCammerGrabber::SetDeviceMode(int mode) {
  device_mode_ = mode;
  return 0;
}
void CTavoCammerGrabber::SetVideoSize(int width, int height) {
  video_width_ = width;
  video_height_ = height;
}

// Start-up is counted. Only a call that finds the count at 0 does the work; later ones add to the
// count, ignore logPath and return 0. The count rises after both layers have started, so a failed
// call leaves it unchanged.
int CTavoCammerGrabber::Initialize(const char16_t* logPath) {
  {
    std::lock_guard guard(initialize_lock_);
    if (initialize_count_ > 0) {
      ++initialize_count_;
      return 0;
    }
  }
  // The log comes first because both layers receive its address and failures are written to it.
  log_.Open(logPath);
  if (const HRESULT result = dshow_.Initialize(&log_)) {
    TavoLog::Print(&log_, "Initialize() fail, error: 0x%0x", unsigned(result));
    return result;
  }
  if (const int result = engine_.Initialize(&log_)) {
    // Undoes the capture layer when the engine fails, so a later attempt starts from the beginning
    // again.
    dshow_.Uninitialize();
    TavoLog::Print(&log_, "Initialize() fail, error: %d", result);
    return result;
  }
  recording_flag_ = 0;
  std::lock_guard guard(initialize_lock_);
  ++initialize_count_;
  return 0;
}

void CTavoCammerGrabber::Deinitialize() {
  {
    std::lock_guard guard(initialize_lock_);
    // Only the call that finds the count at 1 or below shuts the layers down; from 3 it just drops
    // to 2.
    if (initialize_count_ >= 2) {
      --initialize_count_;
      return;
    }
  }
  dshow_.Uninitialize();
  engine_.Deinitialize();
  std::lock_guard guard(initialize_lock_);
  // Set to 0 rather than decremented, so an extra call cannot make the count negative.
  initialize_count_ = 0;
}

int64_t CTavoCammerGrabber::MediaInfo(const char16_t* path, int* seconds, int* width, int* height) {
  // A null path is passed on as an empty file name.
  const std::string file = path != nullptr ? win::utf16_to_utf8(path) : std::string();
  int file_seconds = -1;
  int file_width = 0;
  int file_height = 0;
  if (const int result = engine_.GetMediaInfo(file.c_str(), &file_width, &file_height, &file_seconds)) {
    TavoLog::Print(&log_, "GetMediaInfo() fail, file: %s, error: %d", file.c_str(), result);
    // On failure the caller's variables are left untouched, and 0 is the only sign.
    return 0;
  }
  if (seconds != nullptr) *seconds = file_seconds;
  if (width != nullptr) *width = file_width;
  if (height != nullptr) *height = file_height;
  TavoLog::Print(&log_, "file: %s, width: %d, height: %d, second: %d", file.c_str(), file_width, file_height,
                 file_seconds);
  // Width goes into the low 16 bits and height into the next 16, each cut to 16 bits. The result
  // holds this size above the seconds: 640 x 480 and 10 seconds give 0x01E002800000000A.
  const uint64_t size = uint64_t(uint32_t(file_width) & 0xFFFF) | uint64_t(uint32_t(file_height) & 0xFFFF) << 16;
  // The unsigned cast keeps a duration of -1 within the low half; sign extension would overwrite
  // the size.
  return int64_t(size << 32 | uint32_t(file_seconds));
}

int CTavoCammerGrabber::GetPlayText(void* buffer, unsigned size) {
  // A null buffer is answered with 1; otherwise size counts the bytes to clear, so it must not
  // exceed the buffer.
  if (buffer == nullptr) return 1;
  // The capture layer's text holder has no writer: the host always reads zeros.
  std::memset(buffer, 0, size);
  return 0;
}
