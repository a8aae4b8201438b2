// The recorder behind a TRL_HANDLE: the two encoder halves, the MP4 file they share and progress.
#pragma once

#include <cstdint>
#include <mutex>

#include <trl/trl.h>

#include "audio_encoder.h"
#include "mp4_writer.h"
#include "video_encoder.h"

struct trl_recorder {
  trl::VideoEncoder video;
  trl::AudioEncoder audio;
  trl::Mp4Writer mp4;
  int64_t bytes_written = 0;
  int64_t first_video_ms = 0;
  std::mutex lock;  // the file and bytes_written, written from both encoder threads
  TRL_PROGRESS_CALLBACK progress = nullptr;
  void* user = nullptr;
  bool running = false;
};

namespace trl {

// Starts video, audio and the file in that order; on failure what started is stopped again. An
// all-zero sound format records pictures only.
int start_recording(trl_recorder& recorder, TIL_HANDLE til, const char* utf8_path, const TRL_RATE& rate,
                    const TRL_VIDEO& video, const TDL_AUDIO_FORMAT& audio);
// Encodes what was accepted, then finishes the file; false when the file could not be finished
// (the disk filled, say), in which case the file that was there before is left as it was.
bool stop_recording(trl_recorder& recorder);

}  // namespace trl
