// The video half of a recording: one frame in flight, text burned in, NV12, H.264 on a thread of its own.
#pragma once

#include <atomic>
#include <cstdint>

#include <til/til.h>
#include <tgl/tgl.h>
#include <trl/trl.h>
#include "packet_thread.h"
#include "x264_settings.h"

namespace trl {

// Called on the video thread for every encoded frame with the encoder's NAL units (Annex B payloads).
using EncodedFrameCallback = void (*)(int width, int height, bool key_frame, int64_t timestamp_ms, int nal_count,
                                      const x264_nal_t* nals, void* user);

struct VideoFrame {
  int rotation;
  int scale_percent;
  int format;
  int64_t timestamp_ms;
  int width;
  int height;
  const uint8_t* pixels;
};

class VideoEncoder {
 public:
  VideoEncoder() = default;
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;
  ~VideoEncoder() { stop(); }

  // 0, 2, 18, 19 or 14.
  int start(TIL_HANDLE til, const TRL_RATE& rate, const TRL_VIDEO& video, EncodedFrameCallback callback, void* user);
  // 0 (queued, or dropped while another frame is in flight), 2, 8 or 15.
  int queue(const TGL_TEXT* text, const VideoFrame& frame);
  // Encodes the frame still in flight and what the encoder holds, then ends the thread.
  void stop();
  // No frame waiting or being encoded: the next one offered will be taken.
  bool is_ready() const { return ready_.load() == 1; }
  // A frame was taken since the start, whether or not its sample came out yet.
  bool has_taken_frame() const { return taken_.load(); }

 private:
  struct Packet;

  void run();
  void encode(Packet& packet, GDI_HANDLE gdi);
  void emit(int nal_count, const x264_nal_t* nals, const x264_picture_t& output);
  void drain();
  void release();

  TIL_HANDLE til_ = nullptr;
  EncodedFrameCallback callback_ = nullptr;
  void* user_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  x264_param_t settings_{};
  x264_t* encoder_ = nullptr;
  x264_picture_t picture_{};
  bool picture_allocated_ = false;
  // Set on the video thread; reset by start while no thread runs.
  bool conversion_failure_reported_ = false;
  std::atomic<int> ready_{1};
  std::atomic<bool> taken_{false};
  PacketThread thread_;
};

}  // namespace trl
