// One stream of a file being played: decoding, pacing, and handing pictures and sound on.
#include "play_stream.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/time.h>
}

#include <movanx/movanx.h>

#include "ffmpeg_owned.h"
#include "ffmpeg_text.h"
#include "log/tavo_log.h"

namespace {

// Plays one stream of a file on a thread of its own. After open() has prepared the input and
// decoder, start() launches run(), which reads packets, decodes them, holds each frame until its
// time and passes pictures to the target's callback or sound to SDL's queue. Control calls steer
// that thread through state_ and two events. Timing is measured from clock_origin_, in
// microseconds, and pauses push it forward.
constexpr int64_t sleep_slice_ms = 10'000;
constexpr int row_alignment = 4;

// The frame as BGR24 at a size, rows padded to 4 bytes, in a malloc block; NULL on failure.
uint8_t* convert_picture(const AVFrame* frame, int width, int height) {
  FFmpegOwned<SwsContext> scaler(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), width,
                                                height, AV_PIX_FMT_BGR24, SWS_FAST_BILINEAR, nullptr, nullptr,
                                                nullptr));
  // The size includes row padding: 5 x 2 pixels take two rows of 16 bytes, 32 in all.
  const int size = av_image_get_buffer_size(AV_PIX_FMT_BGR24, width, height, row_alignment);
  if (!scaler || size <= 0) return nullptr;
  auto* block = static_cast<uint8_t*>(std::malloc(std::size_t(size)));
  uint8_t* planes[4];
  int strides[4];
  if (block == nullptr ||
      av_image_fill_arrays(planes, strides, block, AV_PIX_FMT_BGR24, width, height, row_alignment) < 0 ||
      sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) != height) {
    std::free(block);
    return nullptr;
  }
  return block;
}

}  // namespace

int PlayStream::open(const char* path, TavoLog* log) {
  log_ = log;
  if (const int result = input_.open(path, log)) return result;
  stream_ = input_.first_stream(kind_);
  if (stream_ == nullptr) {
    // From here on a failure closes what was opened, so no half-open stream is left behind.
    close();
    return FFMPEG_ERROR_NO_STREAM;
  }
  const AVCodecID codec_id = stream_->codecpar->codec_id;
  const AVCodec* codec = avcodec_find_decoder(codec_id);
  if (codec == nullptr) {
    TavoLog::Print(log, "avcodec_find_decoder() fail, codec_id: %d", int(codec_id));
    close();
    return FFMPEG_ERROR_NO_DECODER;
  }
  decoder_ = avcodec_alloc_context3(codec);
  int opened = decoder_ == nullptr ? AVERROR(ENOMEM) : avcodec_parameters_to_context(decoder_, stream_->codecpar);
  if (opened >= 0) opened = avcodec_open2(decoder_, codec, nullptr);
  if (opened < 0) {
    char text[ffmpeg_error_text_size];
    TavoLog::Print(log, "avcodec_open2() fail, error: %s", FFmpegErrorText(text, opened));
    close();
    return FFMPEG_ERROR_OPEN_CODEC;
  }
  return FFMPEG_ERROR_NONE;
}

bool PlayStream::start(const PlayTarget& target, int64_t clock_origin) {
  target_ = target;
  clock_origin_ = clock_origin;
  state_ = running;
  // stop() sets this event, so it is cleared before the new thread can wait on it.
  wake_event_.reset();
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void PlayStream::pause(bool pause) {
  // Only running and paused are exchanged; a stream that is stopping stays so, whichever call
  // arrives late.
  int expected = pause ? running : paused;
  state_.compare_exchange_strong(expected, pause ? paused : running);
  if (!pause) pause_event_.set();
}

void PlayStream::stop() {
  // The state changes before the events are set, so a thread woken from a pause or a frame wait
  // already sees that it must leave.
  state_ = stopping;
  pause_event_.set();
  wake_event_.set();
  if (thread_.joinable()) thread_.join();
  // The thread is gone by now; clearing the event lets a pause in the next run block again.
  pause_event_.reset();
}

void PlayStream::seek(int64_t seconds) {
  if (!is_present()) return;
  // Back to the key frame at or before the second, so that the picture starts whole.
  av_seek_frame(input_.context(), -1, seconds * AV_TIME_BASE, AVSEEK_FLAG_BACKWARD);
  // Frames buffered from the old position are discarded. The time reference first_pts is local to
  // run(), so timing begins afresh at the new position only with another start().
  avcodec_flush_buffers(decoder_);
}

void PlayStream::close() {
  // The thread uses the decoder and the input, so it is joined before either is freed. stream_
  // points into the input's context and is cleared with it.
  stop();
  avcodec_free_context(&decoder_);
  input_.close();
  stream_ = nullptr;
}

void PlayStream::run() {
  FFmpegOwned<AVPacket> packet(av_packet_alloc());
  FFmpegOwned<AVFrame> frame(av_frame_alloc());
  int64_t first_pts = AV_NOPTS_VALUE;
  while (packet && frame) {
    if (state_ == paused) {
      const int64_t paused_at = av_gettime_relative();
      pause_event_.wait();
      // The clock stands still during a pause: after 3 seconds the origin moves by 3,000,000, and
      // the next frame is as far away as before.
      clock_origin_ += av_gettime_relative() - paused_at;
    }
    // Checked after the pause, so that stopping a paused stream leaves here without reading
    // another packet.
    if (state_ == stopping) {
      TavoLog::Print(log_, "%s Exit", kind_ == AVMEDIA_TYPE_AUDIO ? "Audio Thread" : "Video Thread");
      break;
    }
    if (av_read_frame(input_.context(), packet.get()) < 0) break;
    // The file is read whole, so packets of other streams turn up too and are passed over.
    if (packet->stream_index == stream_->index && avcodec_send_packet(decoder_, packet.get()) == 0) {
      while (state_ != stopping && avcodec_receive_frame(decoder_, frame.get()) == 0) {
        // Containers without presentation times (AVI) still give the decoder's best guess.
        frame->pts = frame->best_effort_timestamp;
        // A frame that comes too late is dropped only after decoding, since later frames may be
        // built on it.
        if (wait_for(frame->pts, first_pts)) present(frame.get());
        av_frame_unref(frame.get());
      }
    }
    av_packet_unref(packet.get());
  }
  if (kind_ == AVMEDIA_TYPE_AUDIO && audio_device_ != 0) {
    // Sound still queued is discarded. The zeroed id makes the next run open a device for its own
    // first frame.
    SDL_ClearQueuedAudio(audio_device_);
    SDL_CloseAudioDevice(audio_device_);
    audio_device_ = 0;
  } else if (kind_ == AVMEDIA_TYPE_VIDEO && state_ == running && target_.callback != nullptr) {
    // Kind 2 marks the end of playback. It is sent only if the state is still running, so stop()
    // does not report an end.
    target_.callback(2, 0, 0, 0, nullptr, 0, 0, nullptr, target_.user);
  }
}

bool PlayStream::wait_for(int64_t frame_pts, int64_t& first_pts) {
  if (first_pts == AV_NOPTS_VALUE) first_pts = frame_pts;
  // Milliseconds since the first frame: 10 ticks of a 1/25 second time base are 400. A frame
  // without a time counts as 0 and goes out at once.
  const int64_t target_ms = frame_pts == AV_NOPTS_VALUE || first_pts == AV_NOPTS_VALUE
                                ? 0
                                : int64_t(double(frame_pts - first_pts) * 1000 * av_q2d(stream_->time_base));
  // The first picture of a start or a seek is never late: opening and decoding it take time.
  if (target_ms <= 0) return state_ != stopping;
  for (;;) {
    const int64_t now_ms = (av_gettime_relative() - clock_origin_) / 1000;
    if (state_ == stopping) return false;
    if (target_ms < now_ms) return false;
    if (target_ms == now_ms) return true;
    // The wait can end early through stop() or at the 10-second limit, so the loop checks state
    // and clock again; a gap of 25 seconds takes waits of 10, 10 and 5.
    wake_event_.wait(uint32_t(std::min(target_ms - now_ms, sleep_slice_ms)));
  }
}

void PlayStream::present(AVFrame* frame) {
  if (kind_ == AVMEDIA_TYPE_AUDIO)
    present_sound(frame);
  else
    present_picture(frame);
}

void PlayStream::present_picture(const AVFrame* frame) {
  uint8_t* full = convert_picture(frame, target_.full_width, target_.full_height);
  if (full == nullptr) return;
  uint8_t* display = convert_picture(frame, target_.display_width, target_.display_height);
  if (display == nullptr) {
    std::free(full);
    return;
  }
  // The position is in whole seconds from the stream's start: pts 75 with a start of 25 and a 1/25
  // time base gives 2.
  const int64_t start = stream_->start_time == AV_NOPTS_VALUE ? 0 : stream_->start_time;
  const int64_t position =
      frame->pts == AV_NOPTS_VALUE ? 0 : int64_t(double(frame->pts - start) * av_q2d(stream_->time_base));
  // Neither block is freed here after the call; both pass to the callback.
  target_.callback(0, position, target_.full_width, target_.full_height, full, target_.display_width,
                   target_.display_height, display, target_.user);
}

bool PlayStream::open_audio_device(const AVFrame* frame) {
  SDL_AudioSpec wanted{};
  wanted.freq = frame->sample_rate;
  wanted.format = AUDIO_S16LSB;
  wanted.channels = uint8_t(frame->ch_layout.nb_channels);
  // SDL keeps the buffer length in 16 bits, so the frame's sample count is limited to that range.
  wanted.samples = uint16_t(std::clamp(frame->nb_samples, 1, 65535));
  // SDL converts to what the device takes, so the queue always holds the wanted format.
  audio_device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (audio_device_ == 0) return false;
  // SDL opens a device paused; this starts it.
  SDL_PauseAudioDevice(audio_device_, 0);
  return true;
}

void PlayStream::present_sound(const AVFrame* frame) {
  if (audio_device_ == 0 && !open_audio_device(frame)) return;
  SwrContext* made = nullptr;
  AVChannelLayout layout{};
  av_channel_layout_default(&layout, frame->ch_layout.nb_channels);
  // FFmpeg 5.1 takes the layouts without const; it only reads them.
  if (swr_alloc_set_opts2(&made, &layout, AV_SAMPLE_FMT_S16, frame->sample_rate,
                          const_cast<AVChannelLayout*>(&frame->ch_layout), AVSampleFormat(frame->format),
                          frame->sample_rate, 0, nullptr) < 0) {
    return;
  }
  FFmpegOwned<SwrContext> resampler(made);
  if (swr_init(resampler.get()) < 0) return;
  // Output is interleaved 16-bit sound at an unchanged rate, so the frame's own sample count is
  // room enough: 1,024 stereo samples need 4,096 bytes.
  const int channels = layout.nb_channels;
  std::unique_ptr<uint8_t, decltype(&std::free)> samples(
      static_cast<uint8_t*>(std::malloc(std::size_t(frame->nb_samples) * std::size_t(channels) * 2)), std::free);
  if (!samples) return;
  uint8_t* output[] = {samples.get()};
  const int converted = swr_convert(resampler.get(), output, frame->nb_samples,
                                    const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  // The result counts samples per channel and is turned into bytes. SDL copies them into its
  // queue, so the buffer can be freed on return.
  if (converted > 0) SDL_QueueAudio(audio_device_, samples.get(), uint32_t(converted * channels * 2));
}
