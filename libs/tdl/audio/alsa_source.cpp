// A microphone read through ALSA in blocks on a delivery thread.
#include "audio/alsa.h"

#include "capture_thread.h"

#include <win/text.h>

#include <cerrno>
#include <vector>

namespace tdl::audio {
namespace {

// Wraps an ALSA capture stream as a Microphone for the library's device list. The source turns
// each capture device into an entry whose bind opens the stream. A start settles the format once,
// starts the stream and then runs a read loop on the CaptureThread, which hands interleaved 16-bit
// blocks to the sample sink.
constexpr long kBlockFrames = 1024;
constexpr int kReadWaitMs = 100;

class AlsaMicrophone final : public Microphone {
 public:
  explicit AlsaMicrophone(std::shared_ptr<PcmStream> stream) : stream_(std::move(stream)) {}
  ~AlsaMicrophone() override { thread_.stop(); }

  Status format(AudioFormat& format) override {
    if (!negotiated_) {
      if (Status status = stream_->negotiate(format_)) return status;
      negotiated_ = true;
    }
    format = format_;
    return 0;
  }

  Status start_stream(SampleSink samples, LossSink lost) override {
    AudioFormat settled;
    if (Status status = format(settled)) return status;
    if (Status status = stream_->start()) return status;
    auto stream = stream_;
    auto buffer = std::make_shared<std::vector<int16_t>>(size_t(kBlockFrames) * settled.channels);
    int bytes_per_frame = settled.channels * 2;
    // The step owns shared copies of the stream and buffer, so a thread detached after a timed-out
    // stop can still use them once the microphone is gone.
    thread_.start([stream, buffer, bytes_per_frame, samples = std::move(samples),
                   lost = std::move(lost)](const std::atomic<bool>& stopping) {
      long frames = stream->read(buffer->data(), kBlockFrames, kReadWaitMs);
      // A restarted overrun, a wait that ran out and a read without data just mean no block this
      // time. Returning true lets the loop check the stop flag again, at least about every 100 ms.
      if (frames == -EPIPE || frames == 0 || frames == -EAGAIN) return true;
      if (frames < 0) {
        if (!stopping) lost();
        return false;
      }
      if (!stopping) samples(reinterpret_cast<const uint8_t*>(buffer->data()), int(frames) * bytes_per_frame);
      return true;
    });
    return 0;
  }

  Status stop_stream() override { return thread_.stop(); }

 private:
  std::shared_ptr<PcmStream> stream_;
  AudioFormat format_;
  bool negotiated_ = false;
  CaptureThread thread_;
};

}  // namespace

std::vector<MicrophoneEntry> AlsaSource::microphones() {
  std::vector<MicrophoneEntry> entries;
  for (const CaptureDevice& device : system_.capture_devices()) {
    MicrophoneEntry entry;
    entry.friendlyName = win::utf8_to_utf16(device.name);
    // Captures the system and the id but not the source, since list_microphones drops the source
    // before an entry is bound.
    entry.bind = [&system = system_, id = device.id](std::unique_ptr<Microphone>& microphone) {
      std::unique_ptr<PcmStream> stream;
      if (Status status = system.open(id, stream)) return status;
      microphone = std::make_unique<AlsaMicrophone>(std::move(stream));
      return 0;
    };
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace tdl::audio
