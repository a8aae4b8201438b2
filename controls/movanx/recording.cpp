// One recording of the engine: starting it, the encoder thread and finishing the file.
#include "recording.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <movanx/movanx.h>
#include <trl/trl.h>

#include "ffmpeg_owned.h"
#include "ffmpeg_text.h"
#include "log/tavo_log.h"

namespace {

// Turns BGR pictures and PCM blocks into one container file. transfer() passes a picture to the
// encoder thread, which scales, encodes and writes it, while sound goes to the audio encoder,
// whose callback writes the finished blocks; both paths meet in write_packet() under one lock.
// stop() first ends the thread, then drains the encoders and writes the trailer, and only then
// gives the temporary file its final name.
constexpr int64_t audio_bit_rate = 128000;
constexpr int row_alignment = 4;
// An unknown frame time still needs a rate for the encoder; time stamps come from capture times.
constexpr int fallback_fps = 30;
constexpr uint16_t format_tag_pcm = 1;

// AvgTimePerFrame counts units of 100 ns: 333333 gives 30 and 400000 gives 25. A frame longer than
// a second would give 0 and an invalid time base, so the rate is raised to 1.
int frames_per_second(const VIDEOINFOHEADER& video) {
  if (video.AvgTimePerFrame <= 0) return fallback_fps;
  const int64_t fps = 10'000'000 / video.AvgTimePerFrame;
  return fps < 1 ? 1 : int(fps);
}

}  // namespace

Recording::Recording(TavoLog* log, RECORD_PROGRESS_CALLBACK progress, void* user)
    : log_(log), progress_(progress), user_(user) {}

// A recording whose start() failed has no thread and goes straight to release(), so no trailer is
// attempted for it.
Recording::~Recording() {
  if (encoder_thread_.joinable()) stop();
  release();
}

int Recording::start(const char* path, const VIDEOINFOHEADER& video, const WAVEFORMATEX& audio) {
  final_path_ = path;
  output_file_ = std::make_unique<win::ReplacingFile>(final_path_);
  output_ = avformat_alloc_context();
  if (output_ == nullptr) {
    TavoLog::Print(log_, "avformat_alloc_context() fail");
    return FFMPEG_ERROR_OUTPUT_CONTEXT;
  }
  // The path's extension picks the container, and the container picks the video codec. Both add
  // functions read oformat, so this comes before them.
  output_->oformat = av_guess_format(nullptr, path, nullptr);
  if (output_->oformat == nullptr) {
    TavoLog::Print(log_, "av_guess_format() fail, file: %s", path);
    return FFMPEG_ERROR_GUESS_FORMAT;
  }
  if (const int result = add_video_stream(video)) {
    TavoLog::Print(log_, "GetEncodeParam(AVMEDIA_TYPE_VIDEO) fail, error: %d", result);
    return result;
  }
  // A camera without a microphone records pictures only.
  if (audio.nChannels > 0) {
    if (const int result = add_audio_stream(audio)) {
      TavoLog::Print(log_, "GetEncodeParam(AVMEDIA_TYPE_AUDIO) fail, error: %d", result);
      return result;
    }
  }
  char text[ffmpeg_error_text_size];
  if (!output_file_->create()) {
    TavoLog::Print(log_, "avio_open() fail, file: %s, error: %s", path, std::strerror(errno));
    return FFMPEG_ERROR_OPEN_OUTPUT;
  }
  if (const int result = avio_open(&output_->pb, output_file_->temp_path().c_str(), AVIO_FLAG_READ_WRITE); result < 0) {
    TavoLog::Print(log_, "avio_open() fail, file: %s, error: %s", path, FFmpegErrorText(text, result));
    return FFMPEG_ERROR_OPEN_OUTPUT;
  }
  // All streams must exist by now, because the header describes them. The muxer may also replace
  // their time bases here, which is why packets are later rescaled to the stream's time_base and
  // not assumed to match the encoder's.
  if (const int result = avformat_write_header(output_, nullptr); result < 0) {
    TavoLog::Print(log_, "avformat_write_header() fail, error: %s", FFmpegErrorText(text, result));
    avio_closep(&output_->pb);
    output_file_->discard();
    return FFMPEG_ERROR_WRITE_HEADER;
  }
  header_written_ = true;
  try {
    // The thread starts last, when the encoder, frame and output it works on are complete.
    encoder_thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    avio_closep(&output_->pb);
    output_file_->discard();
    return FFMPEG_ERROR_EXCEPTION;
  }
  return FFMPEG_ERROR_NONE;
}

int Recording::add_video_stream(const VIDEOINFOHEADER& video) {
  video_stream_ = avformat_new_stream(output_, nullptr);
  if (video_stream_ == nullptr) {
    TavoLog::Print(log_, "avformat_new_stream() fail");
    return FFMPEG_ERROR_NEW_STREAM;
  }
  const AVCodecID codec_id = output_->oformat->video_codec;
  const AVCodec* codec = avcodec_find_encoder(codec_id);
  if (codec == nullptr) {
    TavoLog::Print(log_, "avcodec_find_encoder() fail, codec_id: %d", int(codec_id));
    return FFMPEG_ERROR_NO_ENCODER;
  }
  video_encoder_ = avcodec_alloc_context3(codec);
  if (video_encoder_ == nullptr) return FFMPEG_ERROR_MEMORY;
  const int fps = frames_per_second(video);
  AVCodecContext& encoder = *video_encoder_;
  encoder.pix_fmt = AV_PIX_FMT_YUV420P;
  encoder.width = video.biWidth;
  encoder.height = video.biHeight;
  encoder.time_base = {1, fps};
  encoder.framerate = {fps, 1};
  encoder.gop_size = fps;
  encoder.keyint_min = fps;
  // Without B-frames packets leave in the order the pictures went in. receive_video_packets()
  // depends on this twice: it takes capture times from the front of the queue, and it sets dts
  // equal to pts.
  encoder.max_b_frames = 0;
  encoder.flags |= AV_CODEC_FLAG_LOOP_FILTER;
  // Some containers, MP4 among them, keep the codec headers once in the file header instead of in
  // the stream; the flag only works if set before the encoder is opened.
  if (output_->oformat->flags & AVFMT_GLOBALHEADER) encoder.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  encoder.qmin = 10;
  encoder.qmax = 30;
  encoder.max_qdiff = 4;
  encoder.me_range = 16;
  encoder.qcompress = 0.6f;
  encoder.refs = 4;
  encoder.me_subpel_quality = 7;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "crf", "25", 0);
  av_dict_set(&options, "profile", "high", 0);
  av_dict_set(&options, "me_method", "hex", 0);
  av_dict_set(&options, "preset", "superfast", 0);
  av_dict_set(&options, "tune", "zerolatency", 0);
  av_dict_set(&options, "coder", "ac", 0);
  // Options the encoder does not know stay in the dictionary without failing the call, so it is
  // freed on success and failure alike.
  const int opened = avcodec_open2(video_encoder_, codec, &options);
  av_dict_free(&options);
  if (opened < 0) {
    char text[ffmpeg_error_text_size];
    TavoLog::Print(log_, "avcodec_open2() fail, error: %s", FFmpegErrorText(text, opened));
    return FFMPEG_ERROR_OPEN_CODEC;
  }
  // This has to follow avcodec_open2(), which fills in the extradata that the file header needs.
  if (avcodec_parameters_from_context(video_stream_->codecpar, video_encoder_) < 0) return FFMPEG_ERROR_MEMORY;
  video_stream_->time_base = encoder.time_base;
  return open_video_frame();
}

// Prepares the one frame that every picture is scaled into. Its planes point into a plain malloc
// block without reference counting, so the encoder copies the pixels on sending and the next
// picture may overwrite them. For the same reason av_frame_free() does not free the block, and
// release() does.
int Recording::open_video_frame() {
  video_frame_ = av_frame_alloc();
  video_packet_ = av_packet_alloc();
  if (video_frame_ == nullptr || video_packet_ == nullptr) {
    TavoLog::Print(log_, "av_frame_alloc() fail");
    return FFMPEG_ERROR_FRAME_ALLOC;
  }
  const AVCodecContext& encoder = *video_encoder_;
  video_frame_->format = encoder.pix_fmt;
  video_frame_->width = encoder.width;
  video_frame_->height = encoder.height;
  TavoLog::Print(log_, "width: %d, height: %d, fps: %d", encoder.width, encoder.height,
                 encoder.time_base.den / encoder.time_base.num);
  char text[ffmpeg_error_text_size];
  // For YUV420P this is one and a half bytes per pixel when the rows need no padding: 1280 x 720
  // takes 1382400 bytes.
  const int size = av_image_get_buffer_size(encoder.pix_fmt, encoder.width, encoder.height, row_alignment);
  if (size < 1) {
    TavoLog::Print(log_, "av_image_get_buffer_size() fail, error: %s", FFmpegErrorText(text, size));
    return FFMPEG_ERROR_IMAGE_BUFFER_SIZE;
  }
  video_buffer_ = static_cast<uint8_t*>(std::malloc(std::size_t(size)));
  if (video_buffer_ == nullptr) {
    TavoLog::Print(log_, "malloc() fail, size: %d", size);
    return FFMPEG_ERROR_MEMORY;
  }
  const int filled = av_image_fill_arrays(video_frame_->data, video_frame_->linesize, video_buffer_, encoder.pix_fmt,
                                          encoder.width, encoder.height, row_alignment);
  if (filled < 0) {
    TavoLog::Print(log_, "av_image_fill_arrays() fail, error: %s", FFmpegErrorText(text, filled));
    return FFMPEG_ERROR_FILL_IMAGE;
  }
  return FFMPEG_ERROR_NONE;
}

int Recording::add_audio_stream(const WAVEFORMATEX& audio) {
  audio_stream_ = avformat_new_stream(output_, nullptr);
  if (audio_stream_ == nullptr) {
    TavoLog::Print(log_, "avformat_new_stream() fail");
    return FFMPEG_ERROR_NEW_STREAM;
  }
  // The sound encoder is LibTRL's AAC encoder: a container that cannot hold AAC has no encoder here.
  if (avformat_query_codec(output_->oformat, AV_CODEC_ID_AAC, FF_COMPLIANCE_NORMAL) != 1) {
    // Only a definite yes from the query passes; 0 for no and a negative code for unknown both end
    // here. The logged id is the container's default sound codec, not AAC.
    TavoLog::Print(log_, "avcodec_find_encoder() fail, codec_id: %d", int(output_->oformat->audio_codec));
    return FFMPEG_ERROR_NO_ENCODER;
  }
  const TDL_AUDIO_FORMAT format{format_tag_pcm, audio.nChannels, audio.nSamplesPerSec, audio.wBitsPerSample};
  // The encoder runs before the header is written. That works because the engine publishes the
  // recording only after start() returns, so no sound can be queued earlier.
  if (audio_encoder_.start(format, on_audio_block, this, audio_bit_rate) != TRL_ERROR_NONE ||
      !audio_encoder_.copy_parameters(audio_stream_->codecpar)) {
    char text[ffmpeg_error_text_size];
    TavoLog::Print(log_, "avcodec_open2() fail, error: %s", FFmpegErrorText(text, AVERROR(EINVAL)));
    return FFMPEG_ERROR_OPEN_CODEC;
  }
  const AVCodecParameters& parameters = *audio_stream_->codecpar;
  // One tick per sample, the unit in which on_audio_block() receives its times.
  audio_stream_->time_base = {1, parameters.sample_rate};
  TavoLog::Print(log_, "nb_samples: %d, channel_layout: %llu, channels: %d, sample_rate: %d", parameters.frame_size,
                 static_cast<unsigned long long>(parameters.ch_layout.u.mask), parameters.ch_layout.nb_channels,
                 parameters.sample_rate);
  has_audio_ = true;
  return FFMPEG_ERROR_NONE;
}

// Kind 0 is a picture, any other kind is sound. On a result other than 0 the data block still
// belongs to the caller, so the failure paths delete the packet but leave its data alone.
int Recording::transfer(int kind, int64_t timestamp, int size, int width, int height, void* data) {
  if (kind != 0) {
    if (!has_audio_) return FFMPEG_ERROR_NO_STREAM;
    if (size < 0 || data == nullptr) return FFMPEG_ERROR_AUDIO_BUFFER_SIZE;
    const int queued = audio_encoder_.queue(timestamp, {static_cast<const uint8_t*>(data), std::size_t(size)});
    if (queued == TRL_ERROR_OUT_OF_MEMORY) return FFMPEG_ERROR_MEMORY;
    if (queued != TRL_ERROR_NONE) return closed_queue_error;
    std::free(data);
    return FFMPEG_ERROR_NONE;
  }
  int ready = 1;
  // At most one picture is held, from here until run() has encoded it; further ones are refused as
  // busy, which bounds the memory used. Each failure below must set the flag back to 1, or no
  // picture would be accepted again.
  if (!video_ready_.compare_exchange_strong(ready, 0)) return FFMPEG_ERROR_ENCODER_BUSY;
  auto* packet = new (std::nothrow) RECORD_PACKET{timestamp, size, width, height, data, kind};
  if (packet == nullptr) {
    video_ready_ = 1;
    return FFMPEG_ERROR_MEMORY;
  }
  if (!queue_.post(packet)) {
    video_ready_ = 1;
    delete packet;
    return closed_queue_error;
  }
  return FFMPEG_ERROR_NONE;
}

void Recording::run() {
  void* next = nullptr;
  // The null entry posted by stop() ends the loop, so pictures queued ahead of it are still
  // encoded.
  while (queue_.get(next) && next != nullptr) {
    std::unique_ptr<RECORD_PACKET> packet(static_cast<RECORD_PACKET*>(next));
    encode_video(*packet);
    std::free(packet->data);
    video_ready_ = 1;
  }
}

void Recording::encode_video(const RECORD_PACKET& packet) {
  if (before_video_encode) before_video_encode();
  if (!scale_into_frame(packet)) return;
  // The encoder sees a plain count, 0, 1, 2, while the real capture time waits in capture_times_
  // until the packet comes out.
  video_frame_->pts = frames_sent_++;
  capture_times_.push_back(packet.timestamp);
  if (avcodec_send_frame(video_encoder_, video_frame_) < 0) {
    // A refused picture yields no packet, so its time must go too; otherwise each later packet
    // would carry the time of an earlier picture.
    capture_times_.pop_back();
    return;
  }
  receive_video_packets();
}

bool Recording::scale_into_frame(const RECORD_PACKET& packet) {
  if (packet.data == nullptr || packet.width <= 0 || packet.height <= 0) return false;
  // One scaler serves as long as the pictures keep their size.
  scaler_ =
      sws_getCachedContext(scaler_, packet.width, packet.height, AV_PIX_FMT_BGR24, video_frame_->width,
                           video_frame_->height, AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
  if (scaler_ == nullptr) return false;
  const uint8_t* planes[4] = {static_cast<const uint8_t*>(packet.data)};
  // The sender must pad its rows to 4 bytes: a width of 5 makes 15 bytes, rounded up to 16, while
  // a width of 640 stays at 1920.
  const int strides[4] = {(packet.width * 3 + row_alignment - 1) / row_alignment * row_alignment};
  return sws_scale(scaler_, planes, strides, 0, packet.height, video_frame_->data, video_frame_->linesize) ==
         video_frame_->height;
}

// One picture may yield no packet or several, hence the loop. stop() uses the same method to
// collect what is left in the encoder.
void Recording::receive_video_packets() {
  while (avcodec_receive_packet(video_encoder_, video_packet_) == 0) {
    // The encoder hands pictures back in the order they went in.
    const int64_t capture_ms = capture_times_.empty() ? 0 : capture_times_.front();
    if (!capture_times_.empty()) capture_times_.pop_front();
    AVPacket* packet = video_packet_;
    // Milliseconds become stream ticks, cut towards zero: 40 ms at a time base of 1/15360 is
    // 614.4, stored as 614.
    packet->pts = packet->dts = av_rescale_q_rnd(capture_ms, {1, 1000}, video_stream_->time_base, AV_ROUND_ZERO);
    packet->duration = av_rescale_q(1, video_encoder_->time_base, video_stream_->time_base);
    packet->stream_index = video_stream_->index;
    if (write_packet(packet)) report_progress(capture_ms);
  }
}

void Recording::on_audio_block(const trl::EncodedAudio& audio, void* user) {
  auto& recording = *static_cast<Recording*>(user);
  FFmpegOwned<AVPacket> packet(av_packet_alloc());
  if (!packet || av_new_packet(packet.get(), int(audio.block.size())) < 0) return;
  std::memcpy(packet->data, audio.block.data(), audio.block.size());
  const AVRational samples{1, audio.sample_rate};
  const AVRational stream_base = recording.audio_stream_->time_base;
  packet->pts = packet->dts = av_rescale_q_rnd(audio.pts, samples, stream_base, AV_ROUND_ZERO);
  packet->duration = av_rescale_q(audio.duration, samples, stream_base);
  // Marked as a key packet because decoding can begin at any AAC block.
  packet->flags |= AV_PKT_FLAG_KEY;
  packet->stream_index = recording.audio_stream_->index;
  recording.write_packet(packet.get());
}

// Both encoders' packets pass through here, and the muxer interleaves them by time. The size is
// added before the write, because av_interleaved_write_frame() takes over the packet's contents
// and leaves it blank. The sum is encoded data without the container's own overhead.
bool Recording::write_packet(AVPacket* packet) {
  std::lock_guard guard(mux_lock_);
  bytes_written_ += packet->size;
  return av_interleaved_write_frame(output_, packet) >= 0;
}

// Calls back when the whole second changes: 990 ms is still second 0, the starting value, so
// nothing is reported; 1010 ms reports 1, and 1990 ms is silent again. The callback runs outside
// the lock so that it cannot hold up the sound writer. While stop() drains the encoder, it runs on
// the thread that called stop().
void Recording::report_progress(int64_t timestamp_ms) {
  const int64_t second = timestamp_ms / 1000;
  if (second == last_second_) return;
  last_second_ = second;
  int64_t bytes = 0;
  {
    std::lock_guard guard(mux_lock_);
    bytes = bytes_written_;
  }
  if (progress_ != nullptr) progress_(second, bytes, user_);
}

void Recording::stop() {
  if (encoder_thread_.joinable()) {
    queue_.post(nullptr);
    encoder_thread_.join();
  }
  // A picture can still slip in behind the null entry. Closing the queue hands such packets back,
  // and they are freed without being encoded.
  for (void* left : queue_.close()) {
    auto* packet = static_cast<RECORD_PACKET*>(left);
    std::free(packet->data);
    delete packet;
  }
  // Nothing to finish without a header; clearing the flag makes a second call end here.
  if (!header_written_) return;
  header_written_ = false;
  // A null frame tells the encoder to give up what it holds. This thread may use the encoder only
  // because the encoder thread has been joined.
  if (avcodec_send_frame(video_encoder_, nullptr) == 0) receive_video_packets();
  // Has to come before the trailer, since the callback may write sound blocks until the audio
  // encoder has stopped.
  audio_encoder_.stop();
  char text[ffmpeg_error_text_size];
  const int finished = av_write_trailer(output_);
  avio_closep(&output_->pb);
  if (finished < 0) {
    TavoLog::Print(log_, "av_write_trailer() fail, error: %s", FFmpegErrorText(text, finished));
    // A file without a proper end is dropped and never takes the target's name.
    output_file_->discard();
    return;
  }
  if (!output_file_->commit()) {
    TavoLog::Print(log_, "rename() fail, file: %s, error: %d", final_path_.c_str(), errno);
  }
}

void Recording::release() {
  // The audio encoder goes first because its callback writes to output_. After a failed start()
  // this is the only place that stops it.
  audio_encoder_.stop();
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  av_packet_free(&video_packet_);
  av_frame_free(&video_frame_);
  std::free(video_buffer_);
  video_buffer_ = nullptr;
  avcodec_free_context(&video_encoder_);
  if (output_ != nullptr && output_->pb != nullptr) avio_closep(&output_->pb);
  // The streams belong to this context and are freed with it.
  avformat_free_context(output_);
  output_ = nullptr;
}
