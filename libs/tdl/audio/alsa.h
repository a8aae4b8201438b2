// Microphones through ALSA: every capture device of every sound card, read on a delivery thread.
#pragma once

#include "backend.h"

#include <memory>
#include <string>
#include <vector>

namespace tdl::audio {

struct CaptureDevice {
  std::string id;    // what snd_pcm_open takes ("plughw:CARD=Camera,DEV=0")
  std::string name;  // "USB Audio (USB Camera)"
};

// One open capture stream.
class PcmStream {
 public:
  virtual ~PcmStream() = default;
  // Settles on 16-bit PCM at the device's nearest rate to 44.1 kHz, stereo when it can.
  virtual Status negotiate(AudioFormat& format) = 0;
  virtual Status start() = 0;
  // Up to `frames` frames into buffer after waiting at most timeout_ms: frames read (0 on timeout)
  // or a negative errno (-EPIPE after an overrun, which the stream recovers from itself).
  virtual long read(int16_t* buffer, long frames, int timeout_ms) = 0;
};

// The ALSA calls the back end makes, so that tests can stand in for a sound card.
class PcmSystem {
 public:
  virtual ~PcmSystem() = default;
  virtual std::vector<CaptureDevice> capture_devices() = 0;
  virtual Status open(const std::string& id, std::unique_ptr<PcmStream>& stream) = 0;
};

PcmSystem& system_pcm();

class AlsaSource final : public DeviceSource {
 public:
  explicit AlsaSource(PcmSystem& system) : system_(system) {}
  std::vector<CameraEntry> cameras() override { return {}; }
  std::vector<MicrophoneEntry> microphones() override;

 private:
  PcmSystem& system_;
};

}  // namespace tdl::audio
