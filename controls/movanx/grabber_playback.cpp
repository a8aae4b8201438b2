// The grabber as a video player: playback slots, the playback callback and the packets it posts.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <win/messages.h>
#include <win/text.h>

#include "grabber.h"

// Plays a video file: the engine decodes and calls on_play_frame, which wraps the pictures in a
// packet and posts it, and OnPlayPacket draws and releases it. Playing needs an idle grabber, so
// an open camera must be closed first. The view is begun after the engine has started, because the
// engine supplies the picture size. The result is the length in seconds, or an error code in the
// same value.
int64_t CTavoCammerGrabber::StartPlay(const char16_t* path) {
  if (state_.load() != idle) {
    TavoLog::Print(&log_, "warning: device is connected");
    return FFMPEG_ERROR_DEVICE_CONNECTED;
  }
  const std::string file = path != nullptr ? win::utf16_to_utf8(path) : std::string();
  const RECT display = display_;
  int width = 0;
  int height = 0;
  int64_t seconds = 0;
  if (const int result = engine_.StartPlay(on_play_frame, this, file.c_str(), display.right - display.left,
                                           display.bottom - display.top, &width, &height, &seconds)) {
    TavoLog::Print(&log_, "StartPlay() fail, error: %d", result);
    return result;
  }
  begin_view(playing, width, height);
  return seconds;
}

void CTavoCammerGrabber::PausePlay(bool pause) {
  if (state_.load() == playing) engine_.PausePlay(pause ? 1 : 0);
}

void CTavoCammerGrabber::SeekPlay(int64_t second) {
  if (state_.load() == playing) engine_.SeekPlay(second);
}

void CTavoCammerGrabber::StopPlay() {
  int expected = playing;
  // Lets one caller through when the host and the end of the video both stop playback. Packets
  // still queued then find the state idle and are released undrawn.
  if (!state_.compare_exchange_strong(expected, idle)) return;
  engine_.StopPlay();
  end_view();
}

void CTavoCammerGrabber::OnPlayPacket(GRABBER_FRAME_PACKET* packet) {
  if (packet == nullptr) return;
  if (state_.load() == playing) {
    if (packet->kind == 0) {
      show_playback(*packet);
    } else if (packet->kind == 2) {
      // Playback ends before the host is told, so the grabber is already idle when the stop
      // message arrives.
      StopPlay();
      win::post_message(host_, stop_message_, 0, 0);
    }
  }
  ledger_.release(packet);
}

// For packets the host does not pass to OnFramePacket or OnPlayPacket; one they have taken is
// already released.
void CTavoCammerGrabber::FreeFramePacket(GRABBER_FRAME_PACKET* packet) { ledger_.release(packet); }

void CTavoCammerGrabber::on_play_frame(int kind, int64_t position, int fullWidth, int fullHeight, uint8_t* full,
                                       int displayWidth, int displayHeight, uint8_t* display, void* user) {
  auto& grabber = *static_cast<CTavoCammerGrabber*>(user);
  GRABBER_FRAME_PACKET* packet =
      grabber.ledger_.allocate(kind == 2 ? PacketLedger::Flow::unlimited : PacketLedger::Flow::playback);
  if (packet == nullptr) {
    // The host still holds its pictures (or memory ran out): this one is not shown.
    std::free(full);
    std::free(display);
    return;
  }
  packet->kind = kind;
  // Seconds become milliseconds: position 7 is sent as 7000.
  packet->timestamp = position * 1000;
  packet->displayWidth = displayWidth;
  packet->displayHeight = displayHeight;
  packet->displayData = display;
  packet->width = fullWidth;
  packet->height = fullHeight;
  // From here the packet carries both buffers, so releasing it replaces the two separate frees
  // above.
  packet->data = full;
  const HWND host = grabber.host_;
  const UINT message = grabber.play_frame_message_;
  if (host == nullptr || message == 0) {
    grabber.ledger_.release(packet);
    std::printf("\file is %s,line is %d:invalid window or event\n", "TavoCammerGrabber", __LINE__);
    return;
  }
  if (!win::post_message(host, message, reinterpret_cast<WPARAM>(packet), 0)) {
    grabber.ledger_.release(packet);
    std::printf("\file is %s,line is %d:post message failed\n", "TavoCammerGrabber", __LINE__);
  }
}
