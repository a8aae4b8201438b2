// The FFmpeg engine of the video control: start-up, recording, playback, media information and MJPEG
// decoding.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "media_formats.h"
#include "play_stream.h"
#include "recording.h"

class TavoLog;

class TavoFFmpeg {
 public:
  TavoFFmpeg() = default;
  virtual ~TavoFFmpeg();
  TavoFFmpeg(const TavoFFmpeg&) = delete;
  TavoFFmpeg& operator=(const TavoFFmpeg&) = delete;

  // Keeps the log and starts SDL's audio unless it runs: 0 or -24.
  int Initialize(TavoLog* log);
  void Deinitialize();

  // Records to a file whose container follows the name (UTF-8): 0 or a negative code, logged.
  int StartRecord(const char* path, RECORD_PROGRESS_CALLBACK progress, void* user, const VIDEOINFOHEADER* video,
                  const WAVEFORMATEX* audio);
  // 0: the engine owns data. Otherwise data stays with the caller: -39 while the previous picture is
  // still being encoded, a non-zero code once the recording has begun to stop or is not running.
  int TransferPacket(int kind, int64_t timestamp, int size, int width, int height, void* data);
  // Encodes everything accepted before it, finishes the file and puts it in place.
  void StopRecord();
  // Runs on the encoder thread before each picture of later recordings (tests hold the encoder with it).
  void set_video_encode_hook(std::function<void()> hook) { video_encode_hook_ = std::move(hook); }

  // Plays a file (UTF-8) on one thread per stream: 0 with the video's size and whole seconds, or a
  // negative code before any thread starts. Pictures are fitted into maxWidth x maxHeight too.
  int StartPlay(PLAY_FRAME_CALLBACK callback, void* user, const char* path, int maxWidth, int maxHeight, int* width,
                int* height, int64_t* durationSeconds);
  void PausePlay(int pause);
  // Goes on at a second of the file, also from a pause.
  void SeekPlay(int64_t seconds);
  void StopPlay();

  // The first video stream's size and the duration in whole seconds (-1 when unknown); paths UTF-8.
  int GetMediaInfo(const char* path, int* width, int* height, int* seconds);

  // One JPEG picture to a malloc block of BGR24 at width x height, rows padded to 4 bytes.
  static int DecodeMjpeg(const uint8_t* data, int size, int width, int height, uint8_t** bgr);

 private:
  TavoLog* log_ = nullptr;
  std::mutex record_lock_;  // TransferPacket from the capture threads against StopRecord
  std::unique_ptr<Recording> recording_;
  std::function<void()> video_encode_hook_;
  PlayStream video_play_{AVMEDIA_TYPE_VIDEO};
  PlayStream audio_play_{AVMEDIA_TYPE_AUDIO};
};
