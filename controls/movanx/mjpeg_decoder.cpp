// One camera JPEG to a BGR24 picture through FFmpeg's MJPEG decoder, for the live path.
#include <cstdlib>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "ffmpeg_owned.h"
#include "tavo_ffmpeg.h"

#include <movanx/movanx.h>

namespace {

constexpr int row_alignment = 4;

int scale_to_bgr(const AVFrame* frame, int width, int height, uint8_t** bgr) {
  FFmpegOwned<SwsContext> scaler(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), width,
                                                height, AV_PIX_FMT_BGR24, SWS_FAST_BILINEAR, nullptr, nullptr,
                                                nullptr));
  if (!scaler) return FFMPEG_ERROR_SCALER;
  const int size = av_image_get_buffer_size(AV_PIX_FMT_BGR24, width, height, row_alignment);
  std::unique_ptr<uint8_t, decltype(&std::free)> block(
      size > 0 ? static_cast<uint8_t*>(std::malloc(std::size_t(size))) : nullptr, std::free);
  if (!block) return FFMPEG_ERROR_MEMORY;
  uint8_t* planes[4];
  int strides[4];
  if (av_image_fill_arrays(planes, strides, block.get(), AV_PIX_FMT_BGR24, width, height, row_alignment) < 0) {
    return FFMPEG_ERROR_FILL_IMAGE;
  }
  if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) != height) {
    return FFMPEG_ERROR_SCALE_ROWS;
  }
  *bgr = block.release();
  return FFMPEG_ERROR_NONE;
}

// One decoder per thread that decodes: camera JPEGs are independent pictures, so a decoder serves
// every frame of its thread, and its buffers are not made and faulted in again for each frame.
struct ThreadDecoder {
  FFmpegOwned<AVCodecContext> context;
  FFmpegOwned<AVFrame> frame{av_frame_alloc()};
  FFmpegOwned<AVPacket> packet{av_packet_alloc()};
};

}  // namespace

int TavoFFmpeg::DecodeMjpeg(const uint8_t* data, int size, int width, int height, uint8_t** bgr) {
  if (bgr == nullptr) return FFMPEG_ERROR_EXCEPTION;
  *bgr = nullptr;
  if (data == nullptr || size <= 0 || width <= 0 || height <= 0) return FFMPEG_ERROR_SEND_PACKET;
  thread_local ThreadDecoder decoder;
  if (!decoder.context) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (codec == nullptr) return FFMPEG_ERROR_NO_DECODER;
    FFmpegOwned<AVCodecContext> context(avcodec_alloc_context3(codec));
    if (!context) return FFMPEG_ERROR_DECODER_CONTEXT;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return FFMPEG_ERROR_OPEN_CODEC;
    decoder.context = std::move(context);
  }
  if (!decoder.frame || !decoder.packet) return FFMPEG_ERROR_FRAME_ALLOC;
  AVPacket* packet = decoder.packet.get();
  // The decoder only reads the bytes; the packet borrows them.
  packet->data = const_cast<uint8_t*>(data);
  packet->size = size;
  packet->flags |= AV_PKT_FLAG_KEY;
  const int sent = avcodec_send_packet(decoder.context.get(), packet);
  packet->data = nullptr;
  packet->size = 0;
  if (sent < 0) return FFMPEG_ERROR_SEND_PACKET;
  const int received = avcodec_receive_frame(decoder.context.get(), decoder.frame.get());
  if (received < 0) {
    // A picture the decoder could not finish must not stay inside it for the next frame.
    avcodec_flush_buffers(decoder.context.get());
    return FFMPEG_ERROR_RECEIVE_FRAME;
  }
  const int result = scale_to_bgr(decoder.frame.get(), width, height, bgr);
  av_frame_unref(decoder.frame.get());
  return result;
}
