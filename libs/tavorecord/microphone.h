// The microphone of the screen recorder: chosen by name among LibTDL's microphones (ALSA and the
// virtual microphone), with the maker's own first, and read on the back end's delivery thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend.h"

class TavoLog;

namespace tavorecord {

// void (captured bytes in the device's own format, length, user), on the delivery thread.
using AUDIO_CALLBACK = void (*)(const uint8_t* buffer, int length, void* user);

using MicrophoneList = std::function<std::vector<tdl::MicrophoneEntry>()>;

// The order in which the microphones are tried: the first name containing "TAVO", then the first
// containing "virtual-audio-capture", then every other one as listed.
std::vector<std::size_t> microphone_choice_order(const std::vector<std::u16string>& names);

class TavoDShow {
 public:
  TavoDShow();
  ~TavoDShow() { Stop(); }
  TavoDShow(const TavoDShow&) = delete;
  TavoDShow& operator=(const TavoDShow&) = delete;

  void set_log(TavoLog* log) { log_ = log; }
  // Where the microphones come from; tests stand in fake devices.
  void set_source(MicrophoneList list) { list_ = std::move(list); }

  // Chooses and opens a microphone: 0 with its format, or a non-zero error.
  int BindDevice(tdl::AudioFormat& format);
  int RunDevice(AUDIO_CALLBACK callback, void* user);
  // Stops delivery (no callback runs after it) and lets the device go.
  void Stop();
  bool is_bound() const { return microphone_ != nullptr; }

 private:
  TavoLog* log_ = nullptr;
  MicrophoneList list_;
  std::unique_ptr<tdl::Microphone> microphone_;
  bool running_ = false;
};

}  // namespace tavorecord
