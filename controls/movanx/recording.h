// One recording of the engine: BGR pictures through libx264 and microphone PCM through LibTRL's AAC
// encoder into a container chosen by the file name, written beside the target and renamed into
// place when it is complete.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <win/packet_queue.h>
#include <win/replacing_file.h>

#include "audio_encoder.h"
#include "media_formats.h"

class TavoLog;

// A packet for a recording that is stopping or not running: the system's "invalid handle" code,
// as posting to a closed completion port gives it.
inline constexpr int closed_queue_error = 6;

// void (recorded whole seconds, bytes written, user), on the encoder thread.
using RECORD_PROGRESS_CALLBACK = void (*)(int64_t seconds, int64_t bytesWritten, void* user);

struct RECORD_PACKET {
  int64_t timestamp;  // ms since the first packet of the same kind
  int64_t size;
  int32_t width;
  int32_t height;
  void* data;  // malloc block, owned by the packet once queued
  int32_t kind;
};

class Recording {
 public:
  Recording(TavoLog* log, RECORD_PROGRESS_CALLBACK progress, void* user);
  ~Recording();
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  // 0 or a negative code, logged; nothing is left running or on disk after a failure.
  int start(const char* path, const VIDEOINFOHEADER& video, const WAVEFORMATEX& audio);
  // 0 when the recording took data over.
  int transfer(int kind, int64_t timestamp, int size, int width, int height, void* data);
  // Encodes everything accepted so far, drains both encoders, finishes the file and renames it into place.
  void stop();

  // Runs on the encoder thread before each picture is encoded, so that a test can hold the encoder.
  std::function<void()> before_video_encode;

 private:
  int add_video_stream(const VIDEOINFOHEADER& video);
  int add_audio_stream(const WAVEFORMATEX& audio);
  int open_video_frame();
  void run();
  void encode_video(const RECORD_PACKET& packet);
  bool scale_into_frame(const RECORD_PACKET& packet);
  void receive_video_packets();
  static void on_audio_block(const trl::EncodedAudio& audio, void* user);
  bool write_packet(AVPacket* packet);
  void report_progress(int64_t timestamp_ms);
  void release();

  TavoLog* log_;
  RECORD_PROGRESS_CALLBACK progress_;
  void* user_;
  std::string final_path_;
  std::unique_ptr<win::ReplacingFile> output_file_;  // the recording until it is finished

  std::atomic<int> video_ready_{1};
  win::PacketQueue queue_;
  std::thread encoder_thread_;
  int64_t last_second_ = 0;
  int64_t bytes_written_ = 0;

  AVFormatContext* output_ = nullptr;
  AVCodecContext* video_encoder_ = nullptr;
  AVStream* video_stream_ = nullptr;
  AVFrame* video_frame_ = nullptr;
  uint8_t* video_buffer_ = nullptr;
  AVPacket* video_packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  int64_t frames_sent_ = 0;
  std::deque<int64_t> capture_times_;  // ms of the pictures inside the encoder, oldest first

  trl::AudioEncoder audio_encoder_;
  AVStream* audio_stream_ = nullptr;
  bool has_audio_ = false;

  std::mutex mux_lock_;  // the encoder thread and the AAC thread both write to the file
  bool header_written_ = false;
};
