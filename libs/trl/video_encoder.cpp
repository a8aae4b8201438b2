// The H.264 encoder thread: one frame in flight, text burned in, converted to NV12 and encoded with x264.
#include "video_encoder.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace trl {

namespace {

// 24-bit rows padded to 4 bytes.
std::size_t frame_bytes(int width, int height) { return (std::size_t(width) * 24 + 31) / 32 * 4 * std::size_t(height); }

constexpr int unscaled_percent = 100;

struct TextDeleter {
  void operator()(TGL_TEXT* text) const { TGL_Text_Delete(text); }
};

}  // namespace

struct VideoEncoder::Packet {
  std::unique_ptr<TGL_TEXT, TextDeleter> text;
  VideoFrame frame;
  std::unique_ptr<uint8_t[]> pixels;
};

int VideoEncoder::start(TIL_HANDLE til, const TRL_RATE& rate, const TRL_VIDEO& video, EncodedFrameCallback callback,
                        void* user) {
  if (const int code = fill_x264_settings(rate, video, settings_)) return code;
  til_ = til;
  callback_ = callback;
  user_ = user;
  width_ = video.width;
  height_ = video.height;
  ready_.store(1);
  taken_.store(false);
  conversion_failure_reported_ = false;
  encoder_ = x264_encoder_open(&settings_);
  if (encoder_ == nullptr) return TRL_ERROR_VIDEO_ENCODER_OPEN;
  if (x264_picture_alloc(&picture_, X264_CSP_NV12, width_, height_) < 0) {
    release();
    return TRL_ERROR_PICTURE_ALLOC;
  }
  picture_allocated_ = true;
  if (!thread_.start([this] { run(); })) {
    release();
    return TRL_ERROR_CREATE_THREAD;
  }
  return TRL_ERROR_NONE;
}

int VideoEncoder::queue(const TGL_TEXT* text, const VideoFrame& frame) {
  if (!thread_.is_running()) return TRL_ERROR_POST_PACKET;
  if (frame.width != width_ || frame.height != height_) return TRL_ERROR_INVALID_SIZE;
  // The camera's stream thread never waits for the encoder: while a frame is in flight later ones
  // are dropped rather than queued, so no backlog of full frames builds up.
  int expected = 1;
  if (!ready_.compare_exchange_strong(expected, 0)) return TRL_ERROR_NONE;

  const std::size_t size = frame_bytes(frame.width, frame.height);
  auto packet = std::unique_ptr<Packet>(new (std::nothrow) Packet{});
  if (packet != nullptr) packet->pixels.reset(new (std::nothrow) uint8_t[size]);
  if (packet != nullptr && text != nullptr) packet->text.reset(TGL_Text_Clone(text));
  if (packet == nullptr || packet->pixels == nullptr || (text != nullptr && packet->text == nullptr)) {
    ready_.store(1);
    return TRL_ERROR_OUT_OF_MEMORY;
  }
  std::memcpy(packet->pixels.get(), frame.pixels, size);
  packet->frame = frame;
  packet->frame.pixels = packet->pixels.get();
  if (!thread_.post(packet.get())) {
    ready_.store(1);
    return TRL_ERROR_POST_PACKET;
  }
  packet.release();
  taken_.store(true);
  return TRL_ERROR_NONE;
}

void VideoEncoder::stop() {
  if (thread_.stop()) release();
}

void VideoEncoder::run() {
  // The renderer belongs to the thread that made it.
  GDI_HANDLE gdi = GDI_Create();
  // Without its renderer the recording goes on with frames as they come: text is not burned in.
  if (const int code = GDI_Startup(gdi, width_, height_, nullptr)) {
    std::fprintf(stderr, "LibTRL: the text renderer did not start (code %d); recording without burned-in text\n", code);
  }
  void* next = nullptr;
  while (thread_.next(next)) {
    std::unique_ptr<Packet> packet(static_cast<Packet*>(next));
    encode(*packet, gdi);
    ready_.store(1);
  }
  drain();
  GDI_Cleanup(gdi);
  GDI_Delete(gdi);
}

void VideoEncoder::encode(Packet& packet, GDI_HANDLE gdi) {
  VideoFrame& frame = packet.frame;
  TGL_IMAGE image{
      frame.timestamp_ms, int32_t(frame_bytes(frame.width, frame.height)), 24, frame.width, frame.height, frame.format,
      packet.pixels.get()};
  // With nothing to draw over an untouched picture the renderer would hand the frame back as it came,
  // at the cost of two full-frame copies. A frame it cannot draw on is recorded as it came too.
  const bool has_text = packet.text != nullptr && packet.text->inUse != 0;
  if (has_text || frame.rotation != 0 || frame.scale_percent != unscaled_percent) {
    GDI_Render(gdi, nullptr, packet.text.get(), 0, 0, 0, nullptr, 0, frame.rotation, frame.scale_percent, &image);
  }

  unsigned char* const planes[2] = {picture_.img.plane[0], picture_.img.plane[1]};
  const int strides[2] = {picture_.img.i_stride[0], picture_.img.i_stride[1]};
  if (const int code =
          TIL_DIB_To_NV12(til_, frame.format, frame.width, frame.height, packet.pixels.get(), planes, strides)) {
    // Once a recording: a fault that hits one frame usually hits every frame after it.
    if (!conversion_failure_reported_) {
      std::fprintf(stderr, "LibTRL: a frame could not be converted to NV12 (code %d) and was dropped\n", code);
      conversion_failure_reported_ = true;
    }
    return;
  }
  picture_.i_pts = frame.timestamp_ms;
  picture_.i_dts = frame.timestamp_ms;
  x264_nal_t* nals = nullptr;
  int nal_count = 0;
  x264_picture_t output;
  if (x264_encoder_encode(encoder_, &nals, &nal_count, &picture_, &output) > 0) emit(nal_count, nals, output);
}

void VideoEncoder::emit(int nal_count, const x264_nal_t* nals, const x264_picture_t& output) {
  callback_(width_, height_, output.b_keyframe != 0, output.i_pts, nal_count, nals, user_);
}

void VideoEncoder::drain() {
  while (x264_encoder_delayed_frames(encoder_) > 0) {
    x264_nal_t* nals = nullptr;
    int nal_count = 0;
    x264_picture_t output;
    const int size = x264_encoder_encode(encoder_, &nals, &nal_count, nullptr, &output);
    if (size < 0) break;
    if (size > 0) emit(nal_count, nals, output);
  }
}

void VideoEncoder::release() {
  if (picture_allocated_) x264_picture_clean(&picture_);
  picture_allocated_ = false;
  if (encoder_ != nullptr) x264_encoder_close(encoder_);
  encoder_ = nullptr;
}

}  // namespace trl
