// The engine's recording operations: one recording at a time, stopped safely against late packets.
#include <movanx/movanx.h>

#include "tavo_ffmpeg.h"

// Keeps at most one recording and guards the pointer to it with a lock. A recording is published
// only after it has started. It is taken out again before it is stopped, so a late packet finds
// none and gets closed_queue_error.
TavoFFmpeg::~TavoFFmpeg() { StopRecord(); }

int TavoFFmpeg::StartRecord(const char* path, RECORD_PROGRESS_CALLBACK progress, void* user,
                            const VIDEOINFOHEADER* video, const WAVEFORMATEX* audio) {
  if (path == nullptr || video == nullptr || audio == nullptr) return FFMPEG_ERROR_EXCEPTION;
  StopRecord();
  auto recording = std::make_unique<Recording>(log_, progress, user);
  recording->before_video_encode = video_encode_hook_;
  if (const int result = recording->start(path, *video, *audio)) return result;
  std::lock_guard guard(record_lock_);
  recording_ = std::move(recording);
  return FFMPEG_ERROR_NONE;
}

int TavoFFmpeg::TransferPacket(int kind, int64_t timestamp, int size, int width, int height, void* data) {
  std::lock_guard guard(record_lock_);
  if (!recording_) return closed_queue_error;
  return recording_->transfer(kind, timestamp, size, width, height, data);
}

void TavoFFmpeg::StopRecord() {
  std::unique_ptr<Recording> recording;
  {
    std::lock_guard guard(record_lock_);
    recording = std::move(recording_);
  }
  // Finishing joins the encoder thread and writes the file's end, so it runs outside the lock and
  // TransferPacket() never waits for it.
  if (recording) recording->stop();
}
