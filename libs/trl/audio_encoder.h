// The audio half of a recording: microphone PCM gathered into whole AAC frames and encoded on a
// thread of its own with FFmpeg's AAC encoder (LC, raw blocks, no ADTS headers).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <tdl/tdl.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
}

#include "packet_thread.h"

namespace trl {

struct EncodedAudio {
  std::span<const uint8_t> config;  // the encoder's AudioSpecificConfig
  int sample_rate;
  int channels;
  std::span<const uint8_t> block;
  int64_t pts;  // in samples; negative for the encoder's priming
  int64_t duration;
};

using EncodedAudioCallback = void (*)(const EncodedAudio& audio, void* user);

class AudioEncoder {
 public:
  AudioEncoder() = default;
  AudioEncoder(const AudioEncoder&) = delete;
  AudioEncoder& operator=(const AudioEncoder&) = delete;
  ~AudioEncoder() { stop(); }

  // 0, 5, 10, 12, 8 or 14. A bit rate of 0 leaves the encoder's own choice.
  int start(const TDL_AUDIO_FORMAT& format, EncodedAudioCallback callback, void* user, int64_t bit_rate = 0);
  // The started encoder's stream parameters, for a container that wants them before the first block.
  bool copy_parameters(AVCodecParameters* parameters) const;
  // 0, 8 or 15.
  int queue(int64_t timestamp_ms, std::span<const uint8_t> pcm);
  // Encodes what was queued, the partial frame and what the encoder holds, then ends the thread.
  void stop();

 private:
  struct Packet;

  int open_encoder(int64_t bit_rate);
  void run();
  void gather(std::span<const uint8_t> bytes);
  void encode_block(int samples);
  void receive_blocks();
  void release();

  EncodedAudioCallback callback_ = nullptr;
  void* user_ = nullptr;
  PacketThread thread_;
  TDL_AUDIO_FORMAT format_{};
  AVCodecContext* encoder_ = nullptr;
  SwrContext* converter_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* output_ = nullptr;
  int bytes_per_sample_frame_ = 0;  // one sample of every channel
  std::vector<uint8_t> block_;
  std::size_t fill_ = 0;
  int64_t samples_sent_ = 0;
};

}  // namespace trl
