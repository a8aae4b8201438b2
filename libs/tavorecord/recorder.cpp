// The screen recorder object: starting and stopping recordings and the grab callback.
#include "recorder.h"

#include <algorithm>
#include <string>

#include <win/clock.h>
#include <win/text.h>

namespace tavorecord {

// Joins the grabber, the microphone and the encoder into one recording at a time through a shared
// context. Recorded grabs are encoded on the grab thread and queued with their time, while sound
// is gathered into whole blocks first. The first recorded grab sets time zero and opens the gate
// for sound. The encoder is opened before either producer starts, and both producers are stopped
// before it is closed.
std::vector<uint8_t> PendingSound::add(const uint8_t* buffer, int length) {
  pending_.insert(pending_.end(), buffer, buffer + length);
  std::vector<uint8_t> blocks;
  if (block_bytes_ == 0 || pending_.size() < block_bytes_) return blocks;
  // Rounds down to whole blocks: with 4,096-byte blocks, 10,000 gathered bytes give 8,192 now and
  // leave 1,808 for later.
  const auto whole = long(pending_.size() / block_bytes_ * block_bytes_);
  blocks.assign(pending_.begin(), pending_.begin() + whole);
  pending_.erase(pending_.begin(), pending_.begin() + whole);
  return blocks;
}

int CTavoRecordEx::Initialize(const char16_t* logPath) {
  log_.Open(logPath);
  microphone_.set_log(&log_);
  encoder_.set_log(&log_);
  grabber_.set_log(&log_);
  return 0;
}

void CTavoRecordEx::Deinitialize() {}

bool CTavoRecordEx::IsMirrorDriverInstalled() { return grabber_.IsInstalled(); }

int CTavoRecordEx::GetMonitorCount() { return grabber_.CountMonitors(); }

int CTavoRecordEx::AttachMirrorDriver() { return grabber_.Attach(); }

int CTavoRecordEx::StartRecord(bool noAudio, const char16_t* path, SR_PROGRESS_CALLBACK progress, void* user) {
  // A second start finishes the running recording first.
  StopRecord();
  if (path == nullptr) return RECORD_ERROR_GUESS_FORMAT;
  tdl::AudioFormat sound{};
  if (!noAudio && microphone_.BindDevice(sound) != 0) return RECORD_ERROR_MICROPHONE;
  // Reset while no callback can run. The StopRecord above has just set stop_ms, which must be 0
  // again or the first grabs would count as closing ones.
  context_.skipping = true;
  context_.skipped = 0;
  context_.last_picture_ms = 0;
  context_.recording = false;
  context_.stop_ms = 0;
  context_.pending = PendingSound(noAudio ? 0 : hand_over_frames * sound.channels * sound.bitsPerSample / 8);
  context_.encoder = &encoder_;
  const std::string narrow_path = win::utf16_to_utf8(path);
  if (const int result = encoder_.StartRecord(progress, user, narrow_path, grabber_.width(), grabber_.height(),
                                              noAudio ? nullptr : &sound);
      result != 0) {
    microphone_.Stop();
    return result;
  }
  if (const int result = grabber_.Start(on_grab, &context_); result != 0) {
    microphone_.Stop();
    encoder_.StopRecord();
    return result;
  }
  if (!noAudio && microphone_.RunDevice(on_sound, &context_) != 0) {
    StopRecord();
    return RECORD_ERROR_RUN_MICROPHONE;
  }
  return 0;
}

void CTavoRecordEx::on_grab(int width, int height, const uint8_t* screen, void* user) {
  Context& context = *static_cast<Context*>(user);
  const uint64_t stop_ms = context.stop_ms.load();
  if (context.skipping) {
    // Grabs 1 to 15 are dropped and the 16th becomes time zero. A stop during the skip leaves no
    // recorded picture.
    if (stop_ms != 0 || ++context.skipped <= skipped_grabs) return;
    context.skipping = false;
    context.first_grab_ms = win::monotonic_ms();
    context.recording = true;
  }
  int64_t time_ms = int64_t(win::monotonic_ms() - context.first_grab_ms);
  if (stop_ms != 0) {
    // A grab at the stop is the last picture, shown for the frame before it, so that the video
    // ends with the sound; none is needed when the last picture already reaches the stop.
    const int64_t last_frame_ms =
        std::max<int64_t>(int64_t(stop_ms) - int64_t(context.first_grab_ms) - grab_interval.count(), 0);
    // If the interval were 100 ms, a stop at 5,000 ms would put the closing picture at 4,900,
    // unless one is already there or later.
    if (context.last_picture_ms >= last_frame_ms) return;
    time_ms = last_frame_ms;
  }
  context.last_picture_ms = time_ms;
  AVPacket* packet = av_packet_alloc();
  if (packet == nullptr) return;
  // Once TransferPacket succeeds the packet belongs to the encoder; after either failure it is
  // still owned here.
  if (context.encoder->EncoderPacket(screen, width, height, packet) != 0 ||
      context.encoder->TransferPacket(packet, time_ms) != 0) {
    av_packet_free(&packet);
  }
}

void CTavoRecordEx::on_sound(const uint8_t* buffer, int length, void* user) {
  Context& context = *static_cast<Context*>(user);
  if (!context.recording || buffer == nullptr || length <= 0) return;
  const std::vector<uint8_t> blocks = context.pending.add(buffer, length);
  if (!blocks.empty()) context.encoder->TransferAudio(blocks.data(), int(blocks.size()));
}

void CTavoRecordEx::StopRecord() {
  // Set before the grabber stops, so that its closing grab sees the stop time; at least 1, as 0
  // means still recording.
  context_.stop_ms = std::max<uint64_t>(win::monotonic_ms(), 1);
  microphone_.Stop();
  grabber_.Stop();
  encoder_.StopRecord();
  // Sound short of a whole block is dropped.
  context_.pending = PendingSound(0);
}

}  // namespace tavorecord
