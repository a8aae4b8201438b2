// The AAC encoder thread: PCM gathered into whole frames, encoded with libavcodec and handed on.
#include "audio_encoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <trl/trl.h>

namespace trl {

namespace {

constexpr uint16_t format_tag_pcm = 1;
constexpr int max_channels = 8;

// The sample format of interleaved PCM of a bit depth, or none for a depth PCM does not come in.
AVSampleFormat pcm_sample_format(int bits_per_sample) {
  switch (bits_per_sample) {
    case 8: return AV_SAMPLE_FMT_U8;
    case 16: return AV_SAMPLE_FMT_S16;
    case 32: return AV_SAMPLE_FMT_S32;
    default: return AV_SAMPLE_FMT_NONE;
  }
}

}  // namespace

// Owned by queue until the thread has accepted it, and by run from then on.
struct AudioEncoder::Packet {
  int64_t timestamp_ms;  // travels with the bytes; the track's time comes from the sample count
  std::size_t length;
  std::unique_ptr<uint8_t[]> pcm;
};

// Resets the counters, opens the encoder, sizes the block and starts the thread last, because run
// uses all of these at once. Each failure after the format check releases what was built so far.
int AudioEncoder::start(const TDL_AUDIO_FORMAT& format, EncodedAudioCallback callback, void* user, int64_t bit_rate) {
  callback_ = callback;
  user_ = user;
  format_ = format;
  fill_ = 0;
  samples_sent_ = 0;
  if (format.formatTag != format_tag_pcm) return TRL_ERROR_NON_PCM;
  if (const int code = open_encoder(bit_rate)) {
    release();
    return code;
  }
  try {
    // Holds exactly one encoder frame of input PCM: 1024 samples of 16-bit stereo make 4096 bytes.
    block_.assign(std::size_t(encoder_->frame_size) * bytes_per_sample_frame_, 0);
  } catch (const std::bad_alloc&) {
    release();
    return TRL_ERROR_OUT_OF_MEMORY;
  }
  if (!thread_.start([this] { run(); })) {
    release();
    return TRL_ERROR_CREATE_THREAD;
  }
  return TRL_ERROR_NONE;
}

// May return with only some of the objects allocated; start then calls release.
int AudioEncoder::open_encoder(int64_t bit_rate) {
  const AVSampleFormat input_format = pcm_sample_format(format_.bitsPerSample);
  if (input_format == AV_SAMPLE_FMT_NONE || format_.channels < 1 || format_.channels > max_channels) {
    return TRL_ERROR_AUDIO_ENCODER_SET_CONFIG;
  }
  // 16-bit stereo gives 2 * 16 / 8 = 4 bytes.
  bytes_per_sample_frame_ = format_.channels * format_.bitsPerSample / 8;
  const AVCodec* codec = avcodec_find_encoder_by_name("aac");
  if (codec == nullptr || format_.samplesPerSec < 1 || format_.samplesPerSec > INT32_MAX) {
    return TRL_ERROR_AUDIO_ENCODER_OPEN;
  }
  encoder_ = avcodec_alloc_context3(codec);
  if (encoder_ == nullptr) return TRL_ERROR_OUT_OF_MEMORY;
  const int rate = int(format_.samplesPerSec);
  encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
  encoder_->sample_rate = rate;
  av_channel_layout_default(&encoder_->ch_layout, format_.channels);
  encoder_->profile = FF_PROFILE_AAC_LOW;
  if (bit_rate > 0) encoder_->bit_rate = bit_rate;
  // One tick is one sample, so the running sample count serves directly as pts.
  encoder_->time_base = {1, rate};
  // Raw blocks with the configuration kept apart for the MP4 track, as the container wants them.
  encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(encoder_, codec, nullptr) < 0) return TRL_ERROR_AUDIO_ENCODER_OPEN;

  // Layout and rate are the same on both sides. Only the sample format changes, from interleaved
  // integers to planar floats, so as many samples come out as go in, which encode_block relies on.
  if (swr_alloc_set_opts2(&converter_, &encoder_->ch_layout, AV_SAMPLE_FMT_FLTP, rate, &encoder_->ch_layout,
                          input_format, rate, 0, nullptr) < 0 ||
      swr_init(converter_) < 0) {
    return TRL_ERROR_AUDIO_ENCODER_SET_CONFIG;
  }
  frame_ = av_frame_alloc();
  output_ = av_packet_alloc();
  if (frame_ == nullptr || output_ == nullptr) return TRL_ERROR_OUT_OF_MEMORY;
  frame_->format = AV_SAMPLE_FMT_FLTP;
  frame_->sample_rate = rate;
  // The buffers are allocated for a full frame, the most encode_block writes into them.
  frame_->nb_samples = encoder_->frame_size;
  if (av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout) < 0 || av_frame_get_buffer(frame_, 0) < 0) {
    return TRL_ERROR_OUT_OF_MEMORY;
  }
  return TRL_ERROR_NONE;
}

bool AudioEncoder::copy_parameters(AVCodecParameters* parameters) const {
  return encoder_ != nullptr && avcodec_parameters_from_context(parameters, encoder_) >= 0;
}

// Copies the PCM, so the caller may reuse its buffer on return.
int AudioEncoder::queue(int64_t timestamp_ms, std::span<const uint8_t> pcm) {
  if (!thread_.is_running()) return TRL_ERROR_POST_PACKET;
  auto packet = std::unique_ptr<Packet>(new (std::nothrow) Packet{timestamp_ms, pcm.size(), nullptr});
  if (packet != nullptr) packet->pcm.reset(new (std::nothrow) uint8_t[pcm.size()]);
  if (packet == nullptr || packet->pcm == nullptr) return TRL_ERROR_OUT_OF_MEMORY;
  std::memcpy(packet->pcm.get(), pcm.data(), pcm.size());
  if (!thread_.post(packet.get())) return TRL_ERROR_POST_PACKET;
  // The thread owns the packet now. Had the post failed, the unique_ptr would have freed it.
  packet.release();
  return TRL_ERROR_NONE;
}

void AudioEncoder::stop() {
  // The encoder may be freed only once run has finished, since run drains it at the end.
  if (thread_.stop()) release();
}

void AudioEncoder::run() {
  void* next = nullptr;
  while (thread_.next(next)) {
    std::unique_ptr<Packet> packet(static_cast<Packet*>(next));
    gather({packet->pcm.get(), packet->length});
  }
  // The last, shorter frame and the frames the encoder still holds end the track.
  if (const int samples = int(fill_ / bytes_per_sample_frame_); samples > 0) encode_block(samples);
  // A null frame tells the encoder that no more input follows, so it gives out what it has held
  // back.
  if (avcodec_send_frame(encoder_, nullptr) == 0) receive_blocks();
}

// Cuts packets of any length into full blocks. With a 4096-byte block, two packets of 3000 bytes
// encode one block and leave 1904 bytes waiting in the next.
void AudioEncoder::gather(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::size_t count = std::min(bytes.size(), block_.size() - fill_);
    std::memcpy(block_.data() + fill_, bytes.data(), count);
    fill_ += count;
    bytes = bytes.subspan(count);
    if (fill_ == block_.size()) {
      fill_ = 0;
      encode_block(encoder_->frame_size);
    }
  }
}

void AudioEncoder::encode_block(int samples) {
  // The encoder may still hold a reference to the previous frame's buffers; this gives the frame
  // fresh ones in that case.
  if (av_frame_make_writable(frame_) < 0) return;
  frame_->nb_samples = samples;
  const uint8_t* input[] = {block_.data()};
  if (swr_convert(converter_, frame_->data, samples, input, samples) != samples) return;
  frame_->pts = samples_sent_;
  // Advances before the send, so later frames keep their place in time even if the encoder refuses
  // this one.
  samples_sent_ += samples;
  if (avcodec_send_frame(encoder_, frame_) == 0) receive_blocks();
}

void AudioEncoder::receive_blocks() {
  // A frame sent in may yield no block or several, so this reads until the encoder has nothing
  // ready.
  while (avcodec_receive_packet(encoder_, output_) == 0) {
    const EncodedAudio audio{{encoder_->extradata, std::size_t(encoder_->extradata_size)},
                             encoder_->sample_rate,
                             encoder_->ch_layout.nb_channels,
                             {output_->data, std::size_t(output_->size)},
                             output_->pts,
                             output_->duration};
    // Runs on the encoder thread. The spans point into the encoder's and the packet's memory, and
    // the block is gone after the unref, so a callback that needs it longer must copy it.
    callback_(audio, user_);
    av_packet_unref(output_);
  }
}

// The FFmpeg calls accept null and reset the pointers, so this also suits a half-opened encoder or
// a second call.
void AudioEncoder::release() {
  av_packet_free(&output_);
  av_frame_free(&frame_);
  swr_free(&converter_);
  avcodec_free_context(&encoder_);
  block_.clear();
}

}  // namespace trl
