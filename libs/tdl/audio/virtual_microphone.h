// The virtual microphone: a steady tone or a WAV file played in a loop, paced like a sound card.
#pragma once

#include "backend.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tdl::audio {

// "ORVEX_VIRTUAL_MICROPHONE": "tone", "tone:<hertz>" or the path of a PCM WAV file.
constexpr const char* microphone_variable = "ORVEX_VIRTUAL_MICROPHONE";

struct PcmClip {
  AudioFormat format;
  std::vector<uint8_t> samples;  // whole frames
};

// 16-bit stereo at 44.1 kHz, one second long, so that it loops without a click.
PcmClip make_tone(int hertz);
// RIFF WAVE with PCM samples of 8 or 16 bits; the error says what is wrong with anything else.
std::optional<PcmClip> parse_wav(std::string_view bytes, std::string& error);

class VirtualMicrophoneSource final : public DeviceSource {
 public:
  explicit VirtualMicrophoneSource(std::function<void(const std::string&)> report) : report_(std::move(report)) {}
  std::vector<CameraEntry> cameras() override { return {}; }
  std::vector<MicrophoneEntry> microphones() override;

 private:
  std::function<void(const std::string&)> report_;
};

}  // namespace tdl::audio
