// The screen recorder object: starting and stopping recordings and the grab callback.
#include "recorder.h"

#include <string>

#include <win/clock.h>
#include <win/text.h>

namespace tavorecord {

int CTavoRecordEx::Initialize(const char16_t* logPath) {
  log_.Open(logPath);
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
  if (!noAudio) return RECORD_ERROR_MICROPHONE;
  if (path == nullptr) return RECORD_ERROR_GUESS_FORMAT;
  context_ = Context{};
  context_.encoder = &encoder_;
  const std::string narrow_path = win::utf16_to_utf8(path);
  if (const int result = encoder_.StartRecord(progress, user, narrow_path, grabber_.width(), grabber_.height());
      result != 0) {
    return result;
  }
  if (const int result = grabber_.Start(on_grab, &context_); result != 0) {
    encoder_.StopRecord();
    return result;
  }
  return 0;
}

void CTavoRecordEx::on_grab(int width, int height, const uint8_t* screen, void* user) {
  Context& context = *static_cast<Context*>(user);
  if (context.skipping) {
    if (++context.skipped <= skipped_grabs) return;
    context.skipping = false;
    context.first_grab_ms = win::monotonic_ms();
  }
  const int64_t time_ms = int64_t(win::monotonic_ms() - context.first_grab_ms);
  AVPacket* packet = av_packet_alloc();
  if (packet == nullptr) return;
  if (context.encoder->EncoderPacket(screen, width, height, packet) != 0 ||
      context.encoder->TransferPacket(packet, time_ms) != 0) {
    av_packet_free(&packet);
  }
}

void CTavoRecordEx::StopRecord() {
  grabber_.Stop();
  encoder_.StopRecord();
}

}  // namespace tavorecord
