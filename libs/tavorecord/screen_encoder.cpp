// The screen recorder's encoder: starting a file, encoding pictures, the writing thread and stop.
#include "screen_encoder.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <trl/trl.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include "ffmpeg_text.h"
#include "log/tavo_log.h"

namespace tavorecord {

namespace {

// Turns BGRA pictures and microphone sound into one container file. Pictures are converted and
// encoded on the caller's thread, then queued to an encoder thread that stamps and writes them,
// while encoded sound comes in through a callback. Both paths write to the same output under
// mux_lock_. The streams must exist before the header is written, and the header before the thread
// starts; at stop, both paths are drained before the trailer. One cleanup routine ends failed and
// finished recordings alike.
constexpr int frames_per_second = 15;
constexpr int row_alignment = 4;
constexpr int64_t audio_bit_rate = 128'000;

}  // namespace

// Owns its packet while it waits in the queue. av_packet_free accepts null, so clearing the
// pointer first lets a record be deleted without taking the packet along.
struct TavoFFmpeg::HandOver {
  AVPacket* packet;
  int64_t time_ms;
  ~HandOver() { av_packet_free(&packet); }
};

TavoFFmpeg::~TavoFFmpeg() { StopRecord(); }

// Each step runs only if the ones before it gave 0, and a failure at any point goes through
// release, which also discards the unfinished file. An earlier recording must have been stopped,
// because the output pointers are overwritten here.
int TavoFFmpeg::StartRecord(SR_PROGRESS_CALLBACK progress, void* user, const std::string& path, int width, int height,
                            const tdl::AudioFormat* audio) {
  progress_ = progress;
  user_ = user;
  bytes_written_ = 0;
  // One below the first possible stamp, so that a picture at 0 ms keeps the stamp 0.
  last_video_pts_ = -1;
  seconds_reported_ = 0;
  int result = open_output(path);
  if (result == 0) {
    result = add_video_stream(width, height);
    if (result != 0) TavoLog::Print(log_, "GetEncodeParam(AVMEDIA_TYPE_VIDEO) fail, error: %d", result);
  }
  if (result == 0 && audio != nullptr) {
    result = add_audio_stream(*audio);
    if (result != 0) TavoLog::Print(log_, "GetEncodeParam(AVMEDIA_TYPE_AUDIO) fail, error: %d", result);
  }
  if (result != 0) {
    release();
    TavoLog::Print(log_, "StartRecord() fail, error: %d", result);
    return result;
  }
  char text[ffmpeg_error_text_size];
  // The muxer may change the streams' time bases while writing the header, so the writing code
  // reads them from the stream each time. The thread starts only afterwards, since no packet may
  // precede the header.
  if (const int written = avformat_write_header(output_, nullptr); written < 0) {
    TavoLog::Print(log_, "avformat_write_header() fail, error: %s", FFmpegErrorText(text, written));
    result = RECORD_ERROR_WRITE_HEADER;
  } else if (!thread_.start([this] { run(); })) {
    result = RECORD_ERROR_EXCEPTION;
  }
  if (result != 0) {
    release();
    TavoLog::Print(log_, "StartRecord() fail, error: %d", result);
  }
  return result;
}

int TavoFFmpeg::open_output(const std::string& path) {
  output_ = avformat_alloc_context();
  if (output_ == nullptr) {
    TavoLog::Print(log_, "avformat_alloc_context() fail");
    return RECORD_ERROR_OUTPUT_CONTEXT;
  }
  // The container follows from the file name's extension alone, and its default video codec is the
  // one used for the pictures.
  output_->oformat = av_guess_format(nullptr, path.c_str(), nullptr);
  if (output_->oformat == nullptr) {
    TavoLog::Print(log_, "av_guess_format() fail, file: %s", path.c_str());
    return RECORD_ERROR_GUESS_FORMAT;
  }
  // Written beside the target so that a failed recording never touches an existing file.
  file_ = std::make_unique<win::ReplacingFile>(path);
  char text[ffmpeg_error_text_size];
  if (!file_->create()) {
    TavoLog::Print(log_, "avio_open() fail, error: %s", FFmpegErrorText(text, AVERROR(EACCES)));
    return RECORD_ERROR_OPEN_OUTPUT;
  }
  if (const int opened = avio_open(&output_->pb, file_->temp_path().c_str(), AVIO_FLAG_READ_WRITE); opened < 0) {
    TavoLog::Print(log_, "avio_open() fail, error: %s", FFmpegErrorText(text, opened));
    return RECORD_ERROR_OPEN_OUTPUT;
  }
  return 0;
}

// Opens an encoder for the container's default video codec, copies its parameters to the stream
// and allocates the one frame that is reused for each picture. On failure the members built so far
// stay set for release to free.
int TavoFFmpeg::add_video_stream(int width, int height) {
  video_stream_ = avformat_new_stream(output_, nullptr);
  if (video_stream_ == nullptr) {
    TavoLog::Print(log_, "avformat_new_stream() fail");
    return RECORD_ERROR_NEW_STREAM;
  }
  const AVCodecID codec_id = output_->oformat->video_codec;
  const AVCodec* codec = avcodec_find_encoder(codec_id);
  if (codec == nullptr) {
    TavoLog::Print(log_, "avcodec_find_encoder() fail");
    return RECORD_ERROR_NO_ENCODER;
  }
  video_encoder_ = avcodec_alloc_context3(codec);
  if (video_encoder_ == nullptr) {
    TavoLog::Print(log_, "avcodec_find_encoder() fail");
    return RECORD_ERROR_NO_ENCODER;
  }
  AVCodecContext& encoder = *video_encoder_;
  encoder.pix_fmt = AV_PIX_FMT_YUV420P;
  encoder.codec_type = AVMEDIA_TYPE_VIDEO;
  encoder.width = width;
  encoder.height = height;
  encoder.time_base = {1, frames_per_second};
  encoder.framerate = {frames_per_second, 1};
  // Containers such as MP4 keep the codec's setup data in the file header instead of in the
  // packets. The flag has to be set before the codec is opened.
  if (output_->oformat->flags & AVFMT_GLOBALHEADER) encoder.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  if (codec_id == AV_CODEC_ID_H264) {
    encoder.me_range = 16;
    encoder.qcompress = 0.6f;
    // At 15 pictures a second this puts key frames at most one second apart, which bounds how far
    // a player must decode when seeking.
    encoder.gop_size = frames_per_second;
    encoder.keyint_min = frames_per_second;
    // Without B-frames packets leave in display order, which lets write_video give each one equal
    // pts and dts.
    encoder.max_b_frames = 0;
    encoder.profile = FF_PROFILE_H264_HIGH;
    encoder.level = 40;
    encoder.qmax = 51;
    encoder.qmin = 10;
    av_dict_set(&options, "crf", "30", 0);
    av_dict_set(&options, "preset", "ultrafast", 0);
    // Keeps the encoder from holding pictures back: EncoderPacket expects a packet straight after
    // each frame it sends.
    av_dict_set(&options, "tune", "zerolatency", 0);
    av_dict_set(&options, "profile", "high", 0);
  } else if (codec_id == AV_CODEC_ID_MSMPEG4V3) {
    encoder.bit_rate = 4'096'000;
  }
  const int opened = avcodec_open2(video_encoder_, codec, &options);
  // avcodec_open2 leaves the options it did not recognise in the dictionary, so it is freed on
  // success and failure alike.
  av_dict_free(&options);
  char text[ffmpeg_error_text_size];
  if (opened < 0) {
    TavoLog::Print(log_, "avcodec_open2() fail, error: %s", FFmpegErrorText(text, opened));
    return RECORD_ERROR_OPEN_CODEC;
  }
  if (avcodec_parameters_from_context(video_stream_->codecpar, video_encoder_) < 0) return RECORD_ERROR_NEW_STREAM;
  // Asks for millisecond ticks, but the muxer has the last word when the header is written.
  video_stream_->time_base = {1, 1000};
  video_frame_ = av_frame_alloc();
  if (video_frame_ == nullptr) {
    TavoLog::Print(log_, "av_frame_alloc() fail");
    return RECORD_ERROR_FRAME_ALLOC;
  }
  video_frame_->format = encoder.pix_fmt;
  video_frame_->width = width;
  video_frame_->height = height;
  if (const int size = av_image_get_buffer_size(encoder.pix_fmt, width, height, row_alignment); size <= 0) {
    TavoLog::Print(log_, "av_image_get_buffer_size() fail, error: %s", FFmpegErrorText(text, size));
    return RECORD_ERROR_IMAGE_BUFFER_SIZE;
  }
  if (av_frame_get_buffer(video_frame_, row_alignment) < 0) {
    TavoLog::Print(log_, "av_malloc() fail");
    return RECORD_ERROR_MALLOC;
  }
  return 0;
}

// Starts the sound encoder before the header is written, because the header needs the codec
// parameters that only a started encoder can copy into the stream.
int TavoFFmpeg::add_audio_stream(const tdl::AudioFormat& audio) {
  audio_stream_ = avformat_new_stream(output_, nullptr);
  if (audio_stream_ == nullptr) {
    TavoLog::Print(log_, "avformat_new_stream() fail");
    return RECORD_ERROR_NEW_STREAM;
  }
  // The sound encoder is LibTRL's AAC encoder: a container that cannot hold AAC has no encoder here.
  if (avformat_query_codec(output_->oformat, AV_CODEC_ID_AAC, FF_COMPLIANCE_NORMAL) != 1) {
    TavoLog::Print(log_, "avcodec_find_encoder() fail");
    return RECORD_ERROR_NO_ENCODER;
  }
  const TDL_AUDIO_FORMAT format{audio.formatTag, audio.channels, audio.samplesPerSec, audio.bitsPerSample};
  if (audio_encoder_.start(format, on_audio_block, this, audio_bit_rate) != TRL_ERROR_NONE ||
      !audio_encoder_.copy_parameters(audio_stream_->codecpar)) {
    char text[ffmpeg_error_text_size];
    TavoLog::Print(log_, "avcodec_open2() fail, error: %s", FFmpegErrorText(text, AVERROR(EINVAL)));
    return RECORD_ERROR_OPEN_CODEC;
  }
  // One tick per sample: at 48,000 Hz a second of sound is 48,000 ticks.
  audio_stream_->time_base = {1, audio_stream_->codecpar->sample_rate};
  return 0;
}

// The length must not be negative, as it is cast to an unsigned size. Running out of memory has
// its own code; any other refusal is reported as EBADF.
int TavoFFmpeg::TransferAudio(const uint8_t* pcm, int length) {
  const int queued = audio_encoder_.queue(0, {pcm, std::size_t(length)});
  if (queued == TRL_ERROR_NONE) return 0;
  const int result = queued == TRL_ERROR_OUT_OF_MEMORY ? RECORD_ERROR_TRANSFER_ALLOC : EBADF;
  TavoLog::Print(log_, "TransferPacket() fail, error: %d", result);
  return result;
}

// Receives one encoded block from the sound encoder, copies it into a packet of its own and
// converts its times from samples to the stream's ticks. For example, pts 96,000 at 48,000 Hz
// becomes 2,000 in a millisecond base. A block that cannot be allocated or written is dropped and
// not counted.
void TavoFFmpeg::on_audio_block(const trl::EncodedAudio& audio, void* user) {
  auto& encoder = *static_cast<TavoFFmpeg*>(user);
  AVPacket* packet = av_packet_alloc();
  if (packet == nullptr) return;
  if (av_new_packet(packet, int(audio.block.size())) == 0) {
    std::memcpy(packet->data, audio.block.data(), audio.block.size());
    const AVRational samples{1, audio.sample_rate};
    const AVRational stream_base = encoder.audio_stream_->time_base;
    packet->pts = packet->dts = av_rescale_q_rnd(audio.pts, samples, stream_base, AV_ROUND_ZERO);
    packet->duration = av_rescale_q(audio.duration, samples, stream_base);
    packet->flags |= AV_PKT_FLAG_KEY;
    packet->stream_index = encoder.audio_stream_->index;
    // Read before the write, which takes over the packet's data and leaves it blank.
    const int64_t size = packet->size;
    std::lock_guard lock(encoder.mux_lock_);
    if (av_interleaved_write_frame(encoder.output_, packet) >= 0) encoder.bytes_written_ += size;
  }
  av_packet_free(&packet);
}

// Fills video_frame_ from the picture. The output size is the frame's, fixed at start, so a
// picture of another size is scaled to fit it.
int TavoFFmpeg::BGRAToYUV420P(const uint8_t* bgra, int width, int height) {
  // One scaler serves the whole recording: the picture size does not change within it.
  scaler_ = sws_getCachedContext(scaler_, width, height, AV_PIX_FMT_BGRA, video_frame_->width, video_frame_->height,
                                 AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
  if (scaler_ == nullptr) return RECORD_ERROR_SCALER;
  const uint8_t* planes[1] = {bgra};
  const int strides[1] = {width * 4};
  // The encoder may still hold a reference to the buffers from the last picture. This gives the
  // frame buffers of its own in that case, so that the picture already sent is not overwritten.
  if (av_frame_make_writable(video_frame_) < 0) return RECORD_ERROR_FILL_IMAGE;
  const int rows = sws_scale(scaler_, planes, strides, 0, height, video_frame_->data, video_frame_->linesize);
  return rows == video_frame_->height ? 0 : RECORD_ERROR_SCALE;
}

// Sends one frame and takes its packet at once. An encoder that answers that it needs more input
// first therefore counts as a failure.
int TavoFFmpeg::EncoderPacket(const uint8_t* bgra, int width, int height, AVPacket* out) {
  int result = BGRAToYUV420P(bgra, width, height);
  char text[ffmpeg_error_text_size];
  if (result != 0) {
    TavoLog::Print(log_, "BGRAToYUV420P() fail, error: %d", result);
  } else if (const int sent = avcodec_send_frame(video_encoder_, video_frame_); sent < 0) {
    TavoLog::Print(log_, "avcodec_send_frame() fail, error: %s", FFmpegErrorText(text, sent));
    result = RECORD_ERROR_SEND_FRAME;
  } else if (const int received = avcodec_receive_packet(video_encoder_, out); received < 0) {
    TavoLog::Print(log_, "avcodec_receive_packet() fail, error: %s", FFmpegErrorText(text, received));
    result = RECORD_ERROR_RECEIVE_PACKET;
  }
  if (result != 0) {
    // Empties the packet but does not free it: the packet itself stays with the caller.
    av_packet_unref(out);
    TavoLog::Print(log_, "EncoderPacket() fail, error: %d", result);
  }
  return result;
}

int TavoFFmpeg::TransferPacket(AVPacket* packet, int64_t time_ms) {
  auto* record = new (std::nothrow) HandOver{packet, time_ms};
  if (record == nullptr) {
    TavoLog::Print(log_, "TransferPacket() fail, error: %d", RECORD_ERROR_TRANSFER_ALLOC);
    return RECORD_ERROR_TRANSFER_ALLOC;
  }
  // After a successful post the encoder thread may already have deleted the record, so neither it
  // nor the packet may be touched again.
  if (!thread_.post(record)) {
    record->packet = nullptr;  // the caller keeps its packet
    delete record;
    TavoLog::Print(log_, "TransferPacket() fail, error: %d", EBADF);
    return EBADF;
  }
  return 0;
}

// Body of the encoder thread, ending when the queue has no more to give. While it runs,
// last_video_pts_ and seconds_reported_ are used on this thread alone and need no lock.
void TavoFFmpeg::run() {
  void* item = nullptr;
  while (thread_.next(item)) {
    // Frees the record and its packet whichever way write_video returns.
    std::unique_ptr<HandOver> record(static_cast<HandOver*>(item));
    write_video(*record);
  }
  TavoLog::Print(log_, "FFmpeg_Encode_Proc() exit");
}

void TavoFFmpeg::write_video(HandOver& record) {
  AVPacket& packet = *record.packet;
  // Picture times come from the grabs; equal milliseconds still need rising stamps.
  int64_t pts = av_rescale_q(record.time_ms, {1, 1000}, video_stream_->time_base);
  // In a millisecond base, pictures at 100, 100 and 101 ms get the stamps 100, 101 and 102.
  // Without this the muxer would refuse the repeated stamp.
  if (pts <= last_video_pts_) pts = last_video_pts_ + 1;
  last_video_pts_ = pts;
  packet.pts = pts;
  packet.dts = pts;
  // One picture lasts 1/15 second, which is 67 ticks in a millisecond base.
  packet.duration = av_rescale_q(1, video_encoder_->time_base, video_stream_->time_base);
  packet.stream_index = video_stream_->index;
  const int64_t size = packet.size;
  int64_t bytes_written = 0;
  {
    std::lock_guard lock(mux_lock_);
    // A picture that fails to write adds no bytes and reports no progress, but its stamp stays
    // used.
    if (av_interleaved_write_frame(output_, &packet) < 0) return;
    bytes_written_ += size;
    bytes_written = bytes_written_;
  }
  // Progress once the written video (this picture's end) reaches a new whole second: every 15th
  // picture at a steady rate.
  const int64_t seconds = (record.time_ms * frames_per_second + 1000) / (1000 * frames_per_second);
  // A picture at 900 ms gives 14,500 / 15,000, so 0; one at 934 ms gives 15,010 / 15,000, so
  // second 1. After a gap the count may jump, and the seconds between are not reported singly.
  if (seconds > seconds_reported_) {
    seconds_reported_ = seconds;
    // Called on the encoder thread with mux_lock_ released, so that a slow callback does not hold
    // up the sound writer.
    if (progress_ != nullptr) progress_(seconds, bytes_written, user_);
  }
}

// Does nothing when no output is open, so repeated calls and the destructor's call are harmless.
// The encoder thread and then the sound encoder are stopped before the trailer, since no packet
// may follow it.
void TavoFFmpeg::StopRecord() {
  if (output_ == nullptr) return;
  // The pictures and sound handed over before the producers stopped are all written.
  const bool started = thread_.stop();
  audio_encoder_.stop();
  if (started) {
    av_write_trailer(output_);
    // Closing flushes the buffered bytes, which must reach the file before commit puts it in
    // place.
    avio_closep(&output_->pb);
    if (!file_->commit()) TavoLog::Print(log_, "StopRecord() fail, file: %s", file_->final_path().c_str());
  }
  release();
}

// Brings the object back to idle from any stage of a start, as the FFmpeg calls here accept null
// pointers. Sound stops first because its callback writes to output_.
void TavoFFmpeg::release() {
  audio_encoder_.stop();
  audio_stream_ = nullptr;
  if (output_ != nullptr) {
    avio_closep(&output_->pb);
    // Frees the streams too, so the stream pointers are only cleared and never freed on their own.
    avformat_free_context(output_);
    output_ = nullptr;
  }
  if (file_) file_->discard();
  file_.reset();
  avcodec_free_context(&video_encoder_);
  av_frame_free(&video_frame_);
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  video_stream_ = nullptr;
}

}  // namespace tavorecord
