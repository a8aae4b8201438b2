// The virtual microphone: a steady tone or a WAV file played in a loop, paced like a sound card.
#include "audio/virtual_microphone.h"

#include "capture_thread.h"
#include "log_line.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace tdl::audio {
namespace {

using Clock = std::chrono::steady_clock;
// Offers a microphone without hardware, chosen by an environment variable. The source makes a clip
// from a generated tone or a parsed WAV file, and the entry's bind shares that read-only clip with
// each microphone it creates. A started microphone copies the clip block by block on its
// CaptureThread, wraps round at the end and times the blocks by a steady clock. Set-up problems go
// to the report function and leave the list empty.
constexpr int kBlockMs = 20;

uint32_t read_le(std::string_view bytes, size_t at, int size) {
  uint32_t value = 0;
  // Goes from the highest byte down, so the bytes 44 AC 00 00 give 0xAC44, which is 44100. The
  // caller must make sure that all size bytes lie within the view.
  for (int i = size - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + size_t(i)]);
  return value;
}

class VirtualMicrophone final : public Microphone {
 public:
  explicit VirtualMicrophone(std::shared_ptr<const PcmClip> clip) : clip_(std::move(clip)) {}
  ~VirtualMicrophone() override { thread_.stop(); }

  Status format(AudioFormat& format) override {
    format = clip_->format;
    return 0;
  }

  Status start_stream(SampleSink samples, LossSink) override {
    size_t frame_bytes = size_t(clip_->format.channels) * clip_->format.bitsPerSample / 8;
    // For 44100 Hz 16-bit stereo this is 882 frames of 4 bytes, or 3528 bytes. Multiplying by the
    // frame size last keeps the block at whole frames.
    size_t block_bytes = size_t(clip_->format.samplesPerSec) * kBlockMs / 1000 * frame_bytes;
    auto clip = clip_;
    auto block = std::make_shared<std::vector<uint8_t>>(block_bytes);
    auto start = Clock::now();
    auto delivered = std::make_shared<int64_t>(0);
    auto position = std::make_shared<size_t>(0);
    thread_.start([=, samples = std::move(samples)](const std::atomic<bool>& stopping) {
      // Each due time counts from the start and not from the previous block, so late wake-ups do
      // not add up. Block 50 is due 1000 ms after the start.
      auto due = start + std::chrono::milliseconds(*delivered * kBlockMs);
      while (Clock::now() < due) {
        if (stopping) return false;
        // Sleeps at most 5 ms at a time so that a stop is noticed soon.
        std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(5), due - Clock::now()));
      }
      for (uint8_t& byte : *block) {
        // The position carries over between blocks, so the clip loops even when its length is no
        // multiple of the block. The modulo needs a clip that is not empty, which parse_wav and
        // make_tone both ensure.
        byte = clip->samples[*position];
        *position = (*position + 1) % clip->samples.size();
      }
      if (!stopping) samples(block->data(), int(block->size()));
      ++*delivered;
      return true;
    });
    return 0;
  }

  Status stop_stream() override { return thread_.stop(); }

 private:
  std::shared_ptr<const PcmClip> clip_;
  CaptureThread thread_;
};

}  // namespace

PcmClip make_tone(int hertz) {
  PcmClip clip{{1, 2, 44100, 16}, {}};
  clip.samples.resize(44100 * 4);
  for (int i = 0; i < 44100; ++i) {
    auto value = int16_t(std::lround(8000.0 * std::sin(2.0 * M_PI * hertz * i / 44100.0)));
    for (int channel = 0; channel < 2; ++channel) {
      // Low byte first, as WAV stores it: 8000 is 0x1F40 and becomes 40 1F. Both channels get the
      // same value.
      clip.samples[size_t(i) * 4 + size_t(channel) * 2] = uint8_t(value & 0xFF);
      clip.samples[size_t(i) * 4 + size_t(channel) * 2 + 1] = uint8_t((value >> 8) & 0xFF);
    }
  }
  return clip;
}

std::optional<PcmClip> parse_wav(std::string_view bytes, std::string& error) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
    error = "not a RIFF WAVE file";
    return std::nullopt;
  }
  PcmClip clip;
  bool has_format = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    std::string_view id = bytes.substr(at, 4);
    size_t size = read_le(bytes, at + 4, 4);
    size_t body = at + 8;
    // The loop condition guarantees that body is within the data, so this subtraction cannot wrap.
    if (size > bytes.size() - body) size = bytes.size() - body;  // a cut-off last chunk keeps what is there
    if (id == "fmt " && size >= 16) {
      clip.format = {uint16_t(read_le(bytes, body, 2)), uint16_t(read_le(bytes, body + 2, 2)),
                     read_le(bytes, body + 4, 4), uint16_t(read_le(bytes, body + 14, 2))};
      has_format = true;
    } else if (id == "data") {
      clip.samples.assign(bytes.begin() + long(body), bytes.begin() + long(body + size));
    }
    // Chunks are padded to an even length: a 5-byte chunk is followed by one pad byte that its
    // size does not count.
    at = body + size + (size & 1);
  }
  const AudioFormat& format = clip.format;
  // Checked after the loop because the chunks may come in any order. The bounds on channels and
  // bits also keep the frame size below from being zero.
  if (!has_format || format.formatTag != 1 || (format.bitsPerSample != 8 && format.bitsPerSample != 16) ||
      format.channels < 1 || format.channels > 8 || format.samplesPerSec < 8000 || format.samplesPerSec > 192000) {
    error = "only PCM WAV files of 8 or 16 bits are played";
    return std::nullopt;
  }
  size_t frame_bytes = size_t(format.channels) * format.bitsPerSample / 8;
  // Drops a partial last frame: 10 bytes of 4-byte frames become 8. Without this the loop would
  // shift the channels after the first pass.
  clip.samples.resize(clip.samples.size() / frame_bytes * frame_bytes);
  if (clip.samples.empty()) {
    error = "the WAV file holds no samples";
    return std::nullopt;
  }
  return clip;
}

std::vector<MicrophoneEntry> VirtualMicrophoneSource::microphones() {
  const char* setting = std::getenv(microphone_variable);
  if (!setting || !*setting) return {};
  std::string value = setting;
  std::shared_ptr<const PcmClip> clip;
  if (value == "tone" || value.rfind("tone:", 0) == 0) {
    int hertz = value == "tone" ? 440 : std::atoi(value.c_str() + 5);
    // Text that is no number reads as 0, so it falls back to 440 Hz like any value outside 1 to
    // 19999.
    clip = std::make_shared<PcmClip>(make_tone(hertz > 0 && hertz < 20000 ? hertz : 440));
  } else {
    std::ifstream file(value, std::ios::binary);
    // A file that cannot be opened reads as empty and is then reported by parse_wav as not a RIFF
    // WAVE file.
    std::string bytes(std::istreambuf_iterator<char>(file), {});
    std::string error;
    auto parsed = parse_wav(bytes, error);
    if (!parsed) {
      report_("virtual microphone " + value + ": " + error);
      return {};
    }
    clip = std::make_shared<PcmClip>(std::move(*parsed));
  }
  MicrophoneEntry entry;
  entry.friendlyName = u"Orvex Virtual Microphone";
  entry.bind = [clip](std::unique_ptr<Microphone>& microphone) {
    microphone = std::make_unique<VirtualMicrophone>(clip);
    return 0;
  };
  return {entry};
}

}  // namespace tdl::audio
