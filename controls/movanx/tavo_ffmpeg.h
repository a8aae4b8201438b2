// The FFmpeg engine of the video control: start-up, media information and MJPEG decoding.
#pragma once

#include <cstdint>

class TavoLog;

class TavoFFmpeg {
 public:
  TavoFFmpeg() = default;
  virtual ~TavoFFmpeg() = default;
  TavoFFmpeg(const TavoFFmpeg&) = delete;
  TavoFFmpeg& operator=(const TavoFFmpeg&) = delete;

  // Keeps the log and starts SDL's audio unless it runs: 0 or -24.
  int Initialize(TavoLog* log);
  void Deinitialize();

  // The first video stream's size and the duration in whole seconds (-1 when unknown); paths UTF-8.
  int GetMediaInfo(const char* path, int* width, int* height, int* seconds);

  // One JPEG picture to a malloc block of BGR24 at width x height, rows padded to 4 bytes.
  static int DecodeMjpeg(const uint8_t* data, int size, int width, int height, uint8_t** bgr);

 private:
  TavoLog* log_ = nullptr;
};
