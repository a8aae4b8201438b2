// The screen recorder object: the log, the encoder and the screen grabber wired into recordings.
#pragma once

#include <cstdint>

#include <tavorecord/tavorecord.h>

#include "log/tavo_log.h"
#include "screen_encoder.h"
#include "screen_grabber.h"

namespace tavorecord {

// Grabs of a recording that are never recorded: about the first second.
inline constexpr int skipped_grabs = 15;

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

 private:
  struct Context {
    bool skipping = true;
    int skipped = 0;
    uint64_t first_grab_ms = 0;
    TavoFFmpeg* encoder = nullptr;
  };

  static void on_grab(int width, int height, const uint8_t* screen, void* user);

  TavoLog log_;
  TavoFFmpeg encoder_;
  TavoMirage grabber_;
  Context context_;
};

}  // namespace tavorecord
