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

}  // namespace

int TavoFFmpeg::DecodeMjpeg(const uint8_t* data, int size, int width, int height, uint8_t** bgr) {
  if (bgr == nullptr) return FFMPEG_ERROR_EXCEPTION;
  *bgr = nullptr;
  if (data == nullptr || size <= 0 || width <= 0 || height <= 0) return FFMPEG_ERROR_SEND_PACKET;
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
  if (codec == nullptr) return FFMPEG_ERROR_NO_DECODER;
  FFmpegOwned<AVCodecContext> decoder(avcodec_alloc_context3(codec));
  if (!decoder) return FFMPEG_ERROR_DECODER_CONTEXT;
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return FFMPEG_ERROR_OPEN_CODEC;
  FFmpegOwned<AVFrame> frame(av_frame_alloc());
  FFmpegOwned<AVPacket> packet(av_packet_alloc());
  if (!frame || !packet) return FFMPEG_ERROR_FRAME_ALLOC;
  // The decoder only reads the bytes; the packet borrows them.
  packet->data = const_cast<uint8_t*>(data);
  packet->size = size;
  packet->flags |= AV_PKT_FLAG_KEY;
  if (avcodec_send_packet(decoder.get(), packet.get()) < 0) return FFMPEG_ERROR_SEND_PACKET;
  if (avcodec_receive_frame(decoder.get(), frame.get()) < 0) return FFMPEG_ERROR_RECEIVE_FRAME;
  return scale_to_bgr(frame.get(), width, height, bgr);
}
