// The screen recorder object: the log, the encoder and the screen grabber wired into recordings.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include <tavorecord/tavorecord.h>

#include "log/tavo_log.h"
#include "microphone.h"
#include "screen_encoder.h"
#include "screen_grabber.h"

namespace tavorecord {

// Grabs of a recording that are never recorded: about the first second.
inline constexpr int skipped_grabs = 15;
// Sound travels to the encoder in blocks of this many sample frames (4,096 bytes of 16-bit stereo).
inline constexpr int hand_over_frames = 1024;

// Microphone bytes gathered into whole hand-over blocks; what is left waits for the next buffer.
class PendingSound {
 public:
  explicit PendingSound(int block_bytes) : block_bytes_(block_bytes) {}
  // The bytes of every whole block now gathered, as one run; empty when there is none yet.
  std::vector<uint8_t> add(const uint8_t* buffer, int length);
  std::size_t pending() const { return pending_.size(); }

 private:
  std::size_t block_bytes_;
  std::vector<uint8_t> pending_;
};

class CTavoRecordEx final : public CTavoRecord {
 public:
  CTavoRecordEx() = default;
  ~CTavoRecordEx() { StopRecord(); }
  CTavoRecordEx(const CTavoRecordEx&) = delete;
  CTavoRecordEx& operator=(const CTavoRecordEx&) = delete;

  int Initialize(const char16_t* logPath) override;
  void Deinitialize() override;
  bool IsMirrorDriverInstalled() override;
  int GetMonitorCount() override;
  int AttachMirrorDriver() override;
  int StartRecord(bool noAudio, const char16_t* path, SR_PROGRESS_CALLBACK progress, void* user) override;
  void StopRecord() override;

  TavoMirage& grabber() { return grabber_; }
  TavoDShow& microphone() { return microphone_; }

 private:
  struct Context {
    bool skipping = true;
    int skipped = 0;
    uint64_t first_grab_ms = 0;
    int64_t last_picture_ms = 0;         // the last recorded picture's time, from first_grab_ms
    std::atomic<bool> recording{false};  // set at the first recorded grab: sound before it is dropped
    std::atomic<uint64_t> stop_ms{0};    // when the stop was asked for; 0 while recording
    PendingSound pending{0};
    TavoFFmpeg* encoder = nullptr;
  };

  static void on_grab(int width, int height, const uint8_t* screen, void* user);
  static void on_sound(const uint8_t* buffer, int length, void* user);

  TavoLog log_;
  TavoDShow microphone_;
  TavoFFmpeg encoder_;
  TavoMirage grabber_;
  Context context_;
};

}  // namespace tavorecord
