// The grabber as a camera window: opening and closing the camera, live frames, sound and recording.
#include <cstdlib>
#include <cstring>
#include <string>

#include <win/messages.h>
#include <win/text.h>

#include "grabber.h"
#include "picture_conversions.h"

// Runs the camera: opening sets up the view and starts the preview, after which samples arrive
// through on_capture. Pictures are thinned, converted to BGR24 and posted; OnFramePacket then
// draws them and, while recording, hands them to the engine. Sound goes there directly, and only
// during recording. The state climbs from idle to device_open to recording and must come back by
// the same steps, StopRecord before CloseDevice. The view is begun before StartPreview so that
// early frames find the state set, and a failed start undoes both the view and the open device.
HRESULT CTavoCammerGrabber::start_preview_view() {
  begin_view(device_open, video_format_.biWidth, video_format_.biHeight);
  const HRESULT result = dshow_.StartPreview();
  if (result != S_OK) {
    end_view();
    dshow_.CloseDevice();
    TavoLog::Print(&log_, "StartPreview() fail, error: 0x%0x", unsigned(result));
  }
  return result;
}

int CTavoCammerGrabber::OpenDevice(const char16_t* video, const char16_t* audio) {
  if (state_.load() != idle) {
    TavoLog::Print(&log_, "warning: playing video");
    return FFMPEG_ERROR_PLAYING;
  }
  // Reset before the device opens, so the first picture sample of the new session is kept,
  // whatever the last session left in the toggle.
  recording_flag_ = 0;
  drop_toggle_ = false;
  const HRESULT opened = dshow_.OpenDevice(on_capture, this, host_, device_event_message_, video, &video_format_, audio,
                                           &audio_format_, video_width_, video_height_);
  if (opened != S_OK) {
    TavoLog::Print(&log_, "OpenDevice() fail, error: 0x%0x", unsigned(opened));
    return opened;
  }
  const HRESULT result = start_preview_view();
  device_lost_ = 0;
  return result;
}

int CTavoCammerGrabber::OpenDevice_V2(const char16_t* video) {
  if (state_.load() != idle) return FFMPEG_ERROR_PLAYING;
  recording_flag_ = 0;
  drop_toggle_ = false;
  const HRESULT opened =
      dshow_.OpenDevice_V2(on_capture, on_still, this, host_, device_event_message_, video, &video_format_);
  if (opened != S_OK) {
    TavoLog::Print(&log_, "OpenDevice_V2() fail, error: 0x%0x", unsigned(opened));
    return opened;
  }
  // The mode is settled between opening and preview, while the camera can already take commands
  // but the view has not begun.
  sync_device_mode();
  // This way of opening asks for no sound format. Clearing it keeps one from an earlier OpenDevice
  // out of StartRecord.
  audio_format_ = {};
  return start_preview_view();
}

int CTavoCammerGrabber::PauseDevice(bool pause) {
  if (state_.load() < device_open) {
    TavoLog::Print(&log_, "warning: unconnected device");
    return FFMPEG_ERROR_NO_DEVICE;
  }
  return dshow_.PauseDevice(pause);
}

void CTavoCammerGrabber::CloseDevice(int) {
  int expected = device_open;
  // Succeeds from device_open alone. During recording the exchange fails and the call does
  // nothing, so the host must call StopRecord first.
  if (!state_.compare_exchange_strong(expected, idle)) return;
  // The state is idle by now, so frames still waiting in the message queue are released by
  // OnFramePacket without being drawn.
  dshow_.StopPreview();
  dshow_.CloseDevice();
  end_view();
}

int CTavoCammerGrabber::OnDeviceEvent(WPARAM, LPARAM) {
  // Only the result 2 counts as a lost device. The camera is not closed here: the host gets the
  // stop message, and the return value is 1 when that message was posted.
  if (dshow_.HandleEvents() != 2) return 0;
  device_lost_ = 1;
  return win::post_message(host_, stop_message_, 0, 0) ? 1 : 0;
}

int CTavoCammerGrabber::StartRecord(const char16_t* path) {
  if (state_.load() != device_open) {
    TavoLog::Print(&log_, "warning: unconnected device");
    return FFMPEG_ERROR_NO_DEVICE;
  }
  const std::string file = path != nullptr ? win::utf16_to_utf8(path) : std::string();
  // The engine starts before the state changes, so no packet reaches TransferPacket ahead of it.
  // On failure the state stays device_open and the preview goes on.
  if (const int result = engine_.StartRecord(file.c_str(), on_progress, this, &video_format_, &audio_format_)) {
    TavoLog::Print(&log_, "StartRecord() fail, error: %d", result);
    return result;
  }
  // Cleared before the state turns to recording, since the first packet recorded must set the new
  // time origin.
  kind_started_[0] = kind_started_[1] = false;
  state_ = recording;
  recording_flag_ = 1;
  return 0;
}

void CTavoCammerGrabber::StopRecord() {
  int expected = recording;
  // The state goes back first, so packets handled from here on are drawn as preview and no longer
  // handed to the engine being stopped.
  if (!state_.compare_exchange_strong(expected, device_open)) return;
  recording_flag_ = 0;
  engine_.StopRecord();
}

void CTavoCammerGrabber::on_progress(int64_t seconds, int64_t bytes, void* user) {
  auto& grabber = *static_cast<CTavoCammerGrabber*>(user);
  GRABBER_PROGRESS* progress = grabber.ledger_.allocate(PacketLedger::Flow::unlimited);
  if (progress == nullptr) {
    TavoLog::Print(&grabber.log_, "malloc() fail, size: %d", int(sizeof(GRABBER_PROGRESS)));
    return;
  }
  // Seconds become milliseconds: 12 is sent as 12000.
  progress->timestamp = seconds * 1000;
  progress->size = bytes;
  if (!win::post_message(grabber.host_, grabber.progress_message_, reinterpret_cast<WPARAM>(progress), 0)) {
    grabber.ledger_.release(progress);
  }
}

void CTavoCammerGrabber::on_capture(int format, int width, int height, int64_t timestamp, const uint8_t* data,
                                    int length, void* user) {
  auto& grabber = *static_cast<CTavoCammerGrabber*>(user);
  if (format == sample_pcm) {
    grabber.capture_sound(timestamp, data, length);
  } else {
    grabber.capture_picture(format, width, height, timestamp, data, length);
  }
}

void CTavoCammerGrabber::capture_sound(int64_t timestamp, const uint8_t* data, int length) {
  // Sound has no use in a plain preview, so it is dropped before anything is allocated.
  if (recording_flag_.load() != 1 || length <= 0) return;
  GRABBER_FRAME_PACKET* packet = ledger_.allocate(PacketLedger::Flow::unlimited);
  if (packet == nullptr) {
    TavoLog::Print(&log_, "malloc () fail, size: %d", int(sizeof(GRABBER_FRAME_PACKET)));
    return;
  }
  packet->timestamp = timestamp;
  packet->kind = 1;
  packet->size = length;
  packet->data = static_cast<uint8_t*>(std::malloc(std::size_t(length)));
  if (packet->data == nullptr) {
    ledger_.release(packet);
    TavoLog::Print(&log_, "malloc () fail, size: %d", length);
    return;
  }
  std::memcpy(packet->data, data, std::size_t(length));
  // Called directly rather than posted, so sound is recorded on the capturing thread and the
  // packet is released before this returns.
  OnFramePacket(packet, nullptr);
}

void CTavoCammerGrabber::capture_picture(int format, int width, int height, int64_t timestamp, const uint8_t* data,
                                         int length) {
  // Every second sample becomes a frame.
  const bool drop = drop_toggle_.load();
  // Starting from false, samples 1, 3 and 5 pass and samples 2 and 4 are dropped. Samples rejected
  // further down still take their turn.
  drop_toggle_ = !drop;
  if (drop) return;
  // YUY2 uses two bytes per pixel, so 640 by 480 needs 614400 bytes; a shorter buffer would be
  // read past its end. The product is taken in 64 bits so that it can't overflow an int.
  if (format == sample_yuy2 && int64_t(length) < int64_t(width) * height * 2) {
    TavoLog::Print(&log_, "sample too short, width: %d, height: %d, length: %d", width, height, length);
    return;
  }
  GRABBER_FRAME_PACKET* packet = ledger_.allocate(PacketLedger::Flow::live);
  // The host still holds its frames: this one is dropped instead of piling up.
  if (packet == nullptr) return;
  packet->timestamp = timestamp;
  packet->width = width;
  packet->height = height;
  int result = 0;
  if (format == sample_yuy2) {
    result = TJPF_YUY2_TO_BGR24(width, height, data, &packet->data);
    if (result == 0) {
      // The returned buffer replaces the converted one; null is turned into a memory error so that
      // the packet is released below.
      packet->data = pad_bgr24_rows(packet->data, width, height);
      if (packet->data == nullptr) result = FFMPEG_ERROR_MEMORY;
    }
    if (result != 0)
      TavoLog::Print(&log_, "TJPF_YUY2_TO_BGR24() fail, width: %d, height: %d, error: %d", width, height, result);
  } else if (format == sample_mjpg) {
    result = TavoFFmpeg::DecodeMjpeg(data, length, width, height, &packet->data);
    if (result != 0)
      TavoLog::Print(&log_, "TJPF_MJPG_TO_BGR24() fail, width: %d, height: %d, error: %d", width, height, result);
  }
  if (result != 0) {
    ledger_.release(packet);
    return;
  }
  post_frame(packet);
}

void CTavoCammerGrabber::post_frame(GRABBER_FRAME_PACKET* packet) {
  const DWORD thread = frame_thread_;
  const WPARAM wparam = reinterpret_cast<WPARAM>(packet);
  const bool posted = thread != 0 ? win::post_thread_message(thread, frame_message_, wparam, 0)
                                  : win::post_message(host_, frame_message_, wparam, 0);
  // A posted packet belongs to its receiver, who gives it back through OnFramePacket or
  // FreeFramePacket. A failed post leaves it here.
  if (!posted) ledger_.release(packet);
}

// Takes over the packet and releases it in any state, so the caller must not touch it afterwards.
void CTavoCammerGrabber::OnFramePacket(GRABBER_FRAME_PACKET* packet, HDC) {
  if (packet == nullptr) return;
  const int state = state_.load();
  if (state == device_open && packet->kind == 0) {
    draw_live(packet, false, false);
  } else if (state == recording) {
    // Drawing comes first because ComposeFrame receives the packet's size and data by address, and
    // what it leaves there is what gets recorded.
    if (packet->kind == 0) draw_live(packet, stretch_, true);
    record_packet(packet);
  }
  ledger_.release(packet);
}

void CTavoCammerGrabber::record_packet(GRABBER_FRAME_PACKET* packet) {
  const int kind = packet->kind == 0 ? 0 : 1;
  // Until a kind has started, its packet is its own origin. Timestamps 5000, 5033 and 5066 become
  // 0, 33 and 66, and the first of them marks the kind as started.
  if (!kind_started_[kind]) first_timestamp_[kind] = packet->timestamp;
  packet->timestamp -= first_timestamp_[kind];
  if (!kind_started_[kind] && packet->timestamp == 0) kind_started_[kind] = true;
  if (!kind_started_[kind] || packet->data == nullptr) return;
  const int result =
      engine_.TransferPacket(kind, packet->timestamp, int(packet->size), packet->width, packet->height, packet->data);
  if (result == 0) {
    packet->data = nullptr;  // the engine owns it now
  } else {
    // After a failure the data stays with the packet, and OnFramePacket releases both.
    TavoLog::Print(&log_, "TransferPacket() fail, error: %d", result);
  }
}

// A null packet, as OnMouseMove passes, just brings the annotations up to date without composing a
// picture.
void CTavoCammerGrabber::draw_live(GRABBER_FRAME_PACKET* packet, bool stretch, bool record) {
  std::lock_guard frame_guard(frame_lock_);
  // Replayed before composing, so the stroke drawn since the last frame already shows in this one.
  replay_points();
  graph_.ExpireShapes();
  if (packet != nullptr && packet->data != nullptr) {
    int width = packet->width;
    int height = packet->height;
    graph_.ComposeFrame(&width, &height, &packet->data, stretch, record);
    packet->width = width;
    packet->height = height;
  }
}
