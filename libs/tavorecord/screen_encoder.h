// The encoder and file writer of the screen recorder: BGRA screen pictures through libx264 on the
// grabbing thread, packets stamped and written into the container the file name chooses on an
// encoder thread of its own, the file written beside its final name and renamed at stop.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <tavorecord/tavorecord.h>
#include <win/replacing_file.h>

#include "audio_encoder.h"
#include "backend.h"
#include "packet_thread.h"

class TavoLog;

namespace tavorecord {

class TavoFFmpeg {
 public:
  TavoFFmpeg() = default;
  ~TavoFFmpeg();
  TavoFFmpeg(const TavoFFmpeg&) = delete;
  TavoFFmpeg& operator=(const TavoFFmpeg&) = delete;

  void set_log(TavoLog* log) { log_ = log; }

  // 0 or a Record_Error code, logged; nothing is left running or on disk after a failure. Without
  // an audio format the file has a video stream only.
  int StartRecord(SR_PROGRESS_CALLBACK progress, void* user, const std::string& path, int width, int height,
                  const tdl::AudioFormat* audio);
  // One screen picture (rows of width x 4 bytes) into out, on the grabbing thread.
  int EncoderPacket(const uint8_t* bgra, int width, int height, AVPacket* out);
  // Hands an encoded picture taken at time_ms (from the first recorded picture) to the encoder
  // thread: 0, or a code when the packet stays with the caller.
  int TransferPacket(AVPacket* packet, int64_t time_ms);
  // Hands microphone bytes in the format given at start to the sound encoder: 0, or a code when
  // they were not taken.
  int TransferAudio(const uint8_t* pcm, int length);
  // Writes everything handed over, the trailer, and puts the file in place.
  void StopRecord();
  bool is_recording() const { return output_ != nullptr; }

 private:
  struct HandOver;

  int open_output(const std::string& path);
  int add_video_stream(int width, int height);
  int add_audio_stream(const tdl::AudioFormat& audio);
  static void on_audio_block(const trl::EncodedAudio& audio, void* user);
  int BGRAToYUV420P(const uint8_t* bgra, int width, int height);
  void run();
  void write_video(HandOver& record);
  void release();

  TavoLog* log_ = nullptr;
  SR_PROGRESS_CALLBACK progress_ = nullptr;
  void* user_ = nullptr;
  std::unique_ptr<win::ReplacingFile> file_;
  trl::PacketThread thread_;
  AVFormatContext* output_ = nullptr;
  AVCodecContext* video_encoder_ = nullptr;
  AVStream* video_stream_ = nullptr;
  AVFrame* video_frame_ = nullptr;
  SwsContext* scaler_ = nullptr;
  trl::AudioEncoder audio_encoder_;
  AVStream* audio_stream_ = nullptr;
  int64_t bytes_written_ = 0;  // under mux_lock_
  int64_t last_video_pts_ = -1;
  int64_t seconds_reported_ = 0;
  std::mutex mux_lock_;
};

}  // namespace tavorecord
