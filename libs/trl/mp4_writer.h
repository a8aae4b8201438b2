// The MP4 file of a recording: one H.264 track and one AAC track through libavformat's MP4 muxer.
// The file is written under a temporary name beside the target and renamed into place when it is
// closed complete; tracks appear when their first sample arrives.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>
#include <win/replacing_file.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace trl {

struct AudioTrackFormat {
  std::span<const uint8_t> config;  // AudioSpecificConfig
  int sample_rate;
  int channels;
};

class Mp4Writer {
 public:
  Mp4Writer() = default;
  Mp4Writer(const Mp4Writer&) = delete;
  Mp4Writer& operator=(const Mp4Writer&) = delete;
  ~Mp4Writer();

  // 0 or 21. fps gives the last video sample its duration.
  int create(const char* utf8_path, int fps);
  // One encoded frame as Annex B payloads: 0, 6 (slices before any SPS) or 7 (no start code).
  int write_video(int64_t timestamp_ms, int width, int height, bool key_frame,
                  std::span<const std::span<const uint8_t>> payloads);
  // One AAC block; pts and duration count samples, the encoder's priming shows as a negative pts.
  int write_audio(const AudioTrackFormat& format, std::span<const uint8_t> block, int64_t pts, int64_t duration);
  // Frames have gone into the video encoder: its track is coming, however late its first sample.
  void expect_video() { video_expected_ = true; }
  // Finishes the file and renames it into place; a file without any sample is removed. False on failure.
  bool close();

 private:
  struct PendingPacket {
    AVPacket* packet;
    bool is_video;
  };

  int write_packet(AVPacket* packet, bool is_video);
  int start_file();
  void add_video_stream();
  void add_audio_stream();
  void discard();
  void release_pending();

  AVFormatContext* file_ = nullptr;
  // The file under its temporary name until it is closed complete.
  std::unique_ptr<win::ReplacingFile> output_;
  int fps_ = 0;
  bool header_written_ = false;

  std::vector<uint8_t> sps_;
  std::vector<uint8_t> pps_;
  int width_ = 0;
  int height_ = 0;
  int64_t first_video_ms_ = 0;
  bool has_video_ = false;
  bool video_expected_ = false;

  std::vector<uint8_t> audio_config_;
  int sample_rate_ = 0;
  int channels_ = 0;
  bool has_audio_ = false;

  AVStream* video_stream_ = nullptr;
  AVStream* audio_stream_ = nullptr;
  std::vector<PendingPacket> pending_;
  std::size_t pending_bytes_ = 0;
};

}  // namespace trl
