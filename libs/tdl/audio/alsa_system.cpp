// The ALSA devices and streams behind the microphone interface.
#include "audio/alsa.h"

#include <alsa/asoundlib.h>

#include <cerrno>

namespace tdl::audio {
namespace {

// Lists the ALSA capture devices and runs their streams through the PcmSystem and PcmStream
// interfaces. A device id from the listing goes to open, which yields a stream that owns the PCM
// handle and closes it at its end. A stream must be negotiated before it is started, and started
// before it is read. ALSA's negative error codes become positive errno values in Status results,
// while read keeps them negative to tell them from frame counts.
constexpr unsigned kPreferredRate = 44100;

class AlsaStream final : public PcmStream {
 public:
  explicit AlsaStream(snd_pcm_t* pcm) : pcm_(pcm) {}
  ~AlsaStream() override { snd_pcm_close(pcm_); }

  Status negotiate(AudioFormat& format) override {
    snd_pcm_hw_params_t* parameters = nullptr;
    snd_pcm_hw_params_alloca(&parameters);
    unsigned rate = kPreferredRate;
    unsigned channels = 2;
    int result = snd_pcm_hw_params_any(pcm_, parameters);
    if (result >= 0) result = snd_pcm_hw_params_set_access(pcm_, parameters, SND_PCM_ACCESS_RW_INTERLEAVED);
    if (result >= 0) result = snd_pcm_hw_params_set_format(pcm_, parameters, SND_PCM_FORMAT_S16_LE);
    // Stereo is tried first and mono only when the device refuses it. A refusal leaves the
    // parameter set usable, so the second attempt can go on from it.
    if (result >= 0 && snd_pcm_hw_params_set_channels(pcm_, parameters, channels) < 0) {
      channels = 1;
      result = snd_pcm_hw_params_set_channels(pcm_, parameters, channels);
    }
    // Writes the nearest rate the device supports back into rate, so a device without 44100 may
    // settle on 48000, and that value is what the caller gets.
    if (result >= 0) result = snd_pcm_hw_params_set_rate_near(pcm_, parameters, &rate, nullptr);
    if (result >= 0) result = snd_pcm_hw_params(pcm_, parameters);
    if (result < 0) return -result;
    format = {1, uint16_t(channels), rate, 16};
    return 0;
  }

  Status start() override {
    int result = snd_pcm_prepare(pcm_);
    // read waits for data before it reads, so the capture has to be running already; preparing
    // alone records nothing.
    if (result >= 0) result = snd_pcm_start(pcm_);
    return result < 0 ? -result : 0;
  }

  long read(int16_t* buffer, long frames, int timeout_ms) override {
    int ready = snd_pcm_wait(pcm_, timeout_ms);
    if (ready == 0) return 0;
    // An error from the wait skips the read and takes the same path as a read error, so an overrun
    // seen by either is recovered below.
    long result = ready < 0 ? ready : snd_pcm_readi(pcm_, buffer, snd_pcm_uframes_t(frames));
    if (result == -EPIPE || result == -ESTRPIPE) {
      // An overrun loses a block; the stream goes on.
      snd_pcm_prepare(pcm_);
      snd_pcm_start(pcm_);
      return -EPIPE;
    }
    return result;
  }

 private:
  snd_pcm_t* pcm_;
};

class AlsaSystem final : public PcmSystem {
 public:
  std::vector<CaptureDevice> capture_devices() override {
    std::vector<CaptureDevice> devices;
    for (int card = -1; snd_card_next(&card) == 0 && card >= 0;) {
      snd_ctl_t* control = nullptr;
      std::string card_name = "hw:" + std::to_string(card);
      // A card that cannot be opened is passed over; the loop condition then moves on to the next
      // card number.
      if (snd_ctl_open(&control, card_name.c_str(), 0) < 0) continue;
      snd_ctl_card_info_t* card_info = nullptr;
      snd_ctl_card_info_alloca(&card_info);
      if (snd_ctl_card_info(control, card_info) >= 0) list_card_devices(control, card_info, devices);
      snd_ctl_close(control);
    }
    return devices;
  }

  Status open(const std::string& id, std::unique_ptr<PcmStream>& stream) override {
    snd_pcm_t* pcm = nullptr;
    // Non-blocking mode keeps the read from waiting without limit; the bounded wait in read does
    // the waiting instead.
    int result = snd_pcm_open(&pcm, id.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (result < 0) return -result;
    stream = std::make_unique<AlsaStream>(pcm);
    return 0;
  }

 private:
  static void list_card_devices(snd_ctl_t* control, snd_ctl_card_info_t* card_info,
                                std::vector<CaptureDevice>& devices) {
    snd_pcm_info_t* pcm_info = nullptr;
    snd_pcm_info_alloca(&pcm_info);
    for (int device = -1; snd_ctl_pcm_next_device(control, &device) == 0 && device >= 0;) {
      snd_pcm_info_set_device(pcm_info, unsigned(device));
      snd_pcm_info_set_subdevice(pcm_info, 0);
      snd_pcm_info_set_stream(pcm_info, SND_PCM_STREAM_CAPTURE);
      if (snd_ctl_pcm_info(control, pcm_info) < 0) continue;  // the device has no capture side
      // Uses the card's id instead of its number, and the plug layer, which converts formats the
      // hardware lacks. A card with id PCH and device 0 gives "plughw:CARD=PCH,DEV=0".
      std::string id =
          std::string("plughw:CARD=") + snd_ctl_card_info_get_id(card_info) + ",DEV=" + std::to_string(device);
      std::string name =
          std::string(snd_pcm_info_get_name(pcm_info)) + " (" + snd_ctl_card_info_get_name(card_info) + ")";
      devices.push_back({id, name});
    }
  }
};

}  // namespace

PcmSystem& system_pcm() {
  static AlsaSystem system;
  return system;
}

}  // namespace tdl::audio
