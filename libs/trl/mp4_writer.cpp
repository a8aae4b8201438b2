// Muxing H.264 and AAC samples into an MP4 file, holding early samples until both tracks are known.
#include "mp4_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <win/replacing_file.h>

#include <trl/trl.h>

#include "nal_units.h"

namespace trl {

namespace {

// Collects encoded frames and AAC blocks into an MP4 file under a temporary name. The header needs
// the description of every track, so write_video and write_audio pass their packets to
// write_packet, which queues them until both tracks are known or a limit is reached. start_file
// then adds the tracks, writes the header and replays the queue; later packets go straight to the
// muxer. close writes the trailer and moves the file into place. Nothing here locks, so callers on
// different threads must take turns.
constexpr AVRational video_time_base = {1, 90000};

// Samples wait for the header until both tracks have shown up. A recording whose second track is this
// late (or never comes) starts its file with the one track it has rather than hold more in memory;
// only the byte limit holds for a video track whose frames are still inside its encoder, which may
// keep several frames before its first sample comes out, on a busy machine for many seconds.
constexpr int64_t pending_limit_ms = 10000;
// 32 << 20 is 33554432 bytes, counted over both tracks together.
constexpr std::size_t pending_limit_bytes = 32 << 20;

// The zeroed padding is required by libavcodec, whose readers may run past the end of the data;
// extradata_size leaves it out. The buffer then belongs to the codec parameters and is freed with
// the format context.
bool set_extradata(AVCodecParameters* parameters, std::span<const uint8_t> bytes) {
  parameters->extradata = static_cast<uint8_t*>(av_mallocz(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
  if (parameters->extradata == nullptr) return false;
  std::memcpy(parameters->extradata, bytes.data(), bytes.size());
  parameters->extradata_size = int(bytes.size());
  return true;
}

// Copies the bytes, so the packet can wait in the queue after the encoder has reused its buffer.
// The caller owns the result; null means out of memory.
AVPacket* make_packet(std::span<const uint8_t> bytes) {
  AVPacket* packet = av_packet_alloc();
  if (packet == nullptr) return nullptr;
  if (av_new_packet(packet, int(bytes.size())) < 0) {
    av_packet_free(&packet);
    return nullptr;
  }
  std::memcpy(packet->data, bytes.data(), bytes.size());
  return packet;
}

// MP4 samples carry a four-byte big-endian length where Annex B has a start code. A unit of 300
// bytes is stored as 0, 0, 1, 44 and then its bytes. The width of four has to agree with the
// length size declared in make_avc_config.
void append_sample_unit(std::vector<uint8_t>& sample, std::span<const uint8_t> unit) {
  const auto size = uint32_t(unit.size());
  const uint8_t length[4] = {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
  sample.insert(sample.end(), length, length + 4);
  sample.insert(sample.end(), unit.begin(), unit.end());
}

}  // namespace

Mp4Writer::~Mp4Writer() { close(); }

int Mp4Writer::create(const char* utf8_path, int fps) {
  // An earlier file has to be finished before the resets below, because close may still need its
  // parameter sets and streams.
  close();
  fps_ = fps;
  header_written_ = has_video_ = has_audio_ = video_expected_ = false;
  sps_.clear();
  pps_.clear();
  audio_config_.clear();
  first_video_ms_ = 0;
  video_stream_ = audio_stream_ = nullptr;

  std::error_code error;
  // The overload with an error code reports a failed lookup as false instead of throwing, so a
  // target that does not exist yet passes.
  if (utf8_path[0] == '\0' || std::filesystem::is_directory(utf8_path, error)) return TRL_ERROR_CREATE_MP4;
  output_ = std::make_unique<win::ReplacingFile>(utf8_path);
  if (!output_->create()) {
    output_.reset();
    return TRL_ERROR_CREATE_MP4;
  }
  // The format is named as "mp4" outright, so the muxer choice does not depend on how the
  // temporary name ends.
  const char* temporary = output_->temp_path().c_str();
  if (avformat_alloc_output_context2(&file_, nullptr, "mp4", temporary) < 0 || file_ == nullptr ||
      avio_open(&file_->pb, temporary, AVIO_FLAG_WRITE) < 0) {
    discard();
    return TRL_ERROR_CREATE_MP4;
  }
  return TRL_ERROR_NONE;
}

// Splits one frame into NAL units, keeps the first SPS and PPS for the track description and joins
// the slices, types 1 to 5, into a single sample. Other unit types are left out of the file.
int Mp4Writer::write_video(int64_t timestamp_ms, int width, int height, bool key_frame,
                           std::span<const std::span<const uint8_t>> payloads) {
  if (file_ == nullptr) return TRL_ERROR_INVALID_TRACK;
  std::vector<uint8_t> sample;
  bool found_unit = false;
  int result = TRL_ERROR_NONE;
  for (const auto payload : payloads) {
    std::size_t offset = 0;
    std::size_t next = 0;
    while (const auto unit = find_nal_unit(payload, offset, next)) {
      found_unit = true;
      offset = next;
      if (unit->type == nal_sps) {
        // The parameter sets come again before every key frame; the first ones describe the track.
        if (sps_.empty() && unit->bytes.size() >= 4) {
          // make_avc_config reads bytes 1 to 3 of the SPS, hence the minimum of four. The picture
          // size is taken along with it and stays fixed for the track.
          sps_.assign(unit->bytes.begin(), unit->bytes.end());
          width_ = width;
          height_ = height;
        }
      } else if (unit->type == nal_pps) {
        if (sps_.empty())
          result = TRL_ERROR_INVALID_TRACK;
        else if (pps_.empty())
          pps_.assign(unit->bytes.begin(), unit->bytes.end());
      } else if (unit->type >= nal_slice_first && unit->type <= nal_slice_last) {
        if (sps_.empty() || pps_.empty())
          result = TRL_ERROR_INVALID_TRACK;
        else
          append_sample_unit(sample, unit->bytes);
      }
    }
  }
  // Units without a slice are no error: a payload holding just SPS and PPS returns here with 0 and
  // queues nothing.
  if (!found_unit) return TRL_ERROR_INVALID_NAL_UNIT;
  if (sample.empty()) return result;

  if (!has_video_) {
    has_video_ = true;
    // A separate flag marks the first sample because 0 is a valid timestamp.
    first_video_ms_ = timestamp_ms;
  }
  AVPacket* packet = make_packet(sample);
  if (packet == nullptr) return TRL_ERROR_OUT_OF_MEMORY;
  // Times count from the first stored frame in units of 1/90000 s: with a first frame at 5000 ms,
  // one at 5033 ms gets 33 * 90000 / 1000 = 2970. Equal pts and dts rely on frames arriving in
  // display order.
  packet->pts = packet->dts = (timestamp_ms - first_video_ms_) * video_time_base.den / 1000;
  // The muxer gives every sample the time to the next one; only the last keeps this nominal length.
  packet->duration = video_time_base.den / fps_;
  if (key_frame) packet->flags |= AV_PKT_FLAG_KEY;
  const int written = write_packet(packet, true);
  return written != TRL_ERROR_NONE ? written : result;
}

int Mp4Writer::write_audio(const AudioTrackFormat& format, std::span<const uint8_t> block, int64_t pts,
                           int64_t duration) {
  if (file_ == nullptr) return TRL_ERROR_INVALID_TRACK;
  // The first block fixes the track's configuration, rate and channels; the format passed with
  // later blocks is ignored.
  if (!has_audio_) {
    has_audio_ = true;
    audio_config_.assign(format.config.begin(), format.config.end());
    sample_rate_ = format.sample_rate;
    channels_ = format.channels;
  }
  AVPacket* packet = make_packet(block);
  if (packet == nullptr) return TRL_ERROR_OUT_OF_MEMORY;
  packet->pts = packet->dts = pts;
  packet->duration = duration;
  packet->flags |= AV_PKT_FLAG_KEY;
  return write_packet(packet, false);
}

// Takes ownership of the packet on every path: it is queued, or freed here after writing or
// refusal, so callers must not touch it afterwards.
int Mp4Writer::write_packet(AVPacket* packet, bool is_video) {
  if (!header_written_) {
    pending_.push_back({packet, is_video});
    pending_bytes_ += std::size_t(packet->size);
    // Both tracks are brought to milliseconds: a video pts of 900000 gives 10000, and so does a
    // 48000 Hz block ending at sample 480000.
    const int64_t span_ms =
        is_video ? packet->pts * 1000 / video_time_base.den : (packet->pts + packet->duration) * 1000 / sample_rate_;
    // While pictures are still inside the encoder the time limit is suspended; starting now would
    // shut the video track out of the file.
    const bool video_coming = video_expected_ && !has_video_;
    if ((has_video_ && has_audio_) || (span_ms >= pending_limit_ms && !video_coming) ||
        pending_bytes_ >= pending_limit_bytes) {
      return start_file();
    }
    return TRL_ERROR_NONE;
  }
  AVStream* stream = is_video ? video_stream_ : audio_stream_;
  if (stream == nullptr) {
    // A track that appeared after the file was started cannot be added any more.
    av_packet_free(&packet);
    return TRL_ERROR_INVALID_TRACK;
  }
  packet->stream_index = stream->index;
  // avformat_write_header may change a stream's time base, so the conversion uses the stream's
  // value after the header instead of the one requested.
  av_packet_rescale_ts(packet, is_video ? video_time_base : AVRational{1, sample_rate_}, stream->time_base);
  // av_write_frame leaves ownership of the packet with the caller, hence the free that follows.
  const int written = av_write_frame(file_, packet);
  av_packet_free(&packet);
  return written < 0 ? TRL_ERROR_POST_PACKET : TRL_ERROR_NONE;
}

int Mp4Writer::start_file() {
  if (has_video_) add_video_stream();
  if (has_audio_) add_audio_stream();
  if ((has_video_ && video_stream_ == nullptr) || (has_audio_ && audio_stream_ == nullptr) ||
      avformat_write_header(file_, nullptr) < 0) {
    release_pending();
    return TRL_ERROR_POST_PACKET;
  }
  // Must be set before the replay, or write_packet would queue the same packets again.
  header_written_ = true;
  std::vector<PendingPacket> pending;
  // write_packet frees each entry, so the member queue is emptied first; otherwise release_pending
  // would free them a second time.
  pending.swap(pending_);
  pending_bytes_ = 0;
  int result = TRL_ERROR_NONE;
  for (const PendingPacket& entry : pending) result = write_packet(entry.packet, entry.is_video);
  return result;
}

void Mp4Writer::add_video_stream() {
  AVStream* stream = avformat_new_stream(file_, nullptr);
  if (stream == nullptr) return;
  AVCodecParameters* parameters = stream->codecpar;
  parameters->codec_type = AVMEDIA_TYPE_VIDEO;
  parameters->codec_id = AV_CODEC_ID_H264;
  parameters->width = width_;
  parameters->height = height_;
  stream->time_base = video_time_base;
  stream->avg_frame_rate = {fps_, 1};
  // The member is set only once the extradata is stored, so a null stream tells start_file that
  // the track failed.
  if (set_extradata(parameters, make_avc_config(sps_, pps_))) video_stream_ = stream;
}

void Mp4Writer::add_audio_stream() {
  AVStream* stream = avformat_new_stream(file_, nullptr);
  if (stream == nullptr) return;
  AVCodecParameters* parameters = stream->codecpar;
  parameters->codec_type = AVMEDIA_TYPE_AUDIO;
  parameters->codec_id = AV_CODEC_ID_AAC;
  parameters->sample_rate = sample_rate_;
  parameters->frame_size = 1024;
  av_channel_layout_default(&parameters->ch_layout, channels_);
  stream->time_base = {1, sample_rate_};
  if (set_extradata(parameters, audio_config_)) audio_stream_ = stream;
}

// Closing when no file is open succeeds, which lets create and the destructor call it at any time.
bool Mp4Writer::close() {
  if (file_ == nullptr) return true;
  bool complete = true;
  // A short recording, or one with a single track, may end while its samples are still queued; the
  // header and those samples are written now.
  if (!header_written_ && (has_video_ || has_audio_)) complete = start_file() == TRL_ERROR_NONE;
  // The trailer completes the sample index, without which players cannot read the file.
  if (header_written_) complete = av_write_trailer(file_) == 0 && complete;
  // Closing flushes buffered data, so a full disk may show up only here and has to count against
  // the result.
  complete = avio_closep(&file_->pb) == 0 && complete;
  const bool keep = header_written_ && complete;
  avformat_free_context(file_);
  file_ = nullptr;
  // The rename waits until the file is closed. With no samples there is no header, keep is false
  // and nothing is committed, yet the result is still true.
  const bool placed = !keep || output_->commit();
  output_.reset();
  release_pending();
  return complete && placed;
}

// Undoes a create that failed halfway. No header exists yet, so no trailer is due, and avio_closep
// accepts a context whose file was never opened.
void Mp4Writer::discard() {
  if (file_ != nullptr) {
    avio_closep(&file_->pb);
    avformat_free_context(file_);
    file_ = nullptr;
  }
  output_.reset();
}

void Mp4Writer::release_pending() {
  for (PendingPacket& entry : pending_) av_packet_free(&entry.packet);
  pending_.clear();
  pending_bytes_ = 0;
}

}  // namespace trl
