// A recording driven through the exports, with frames handed to the video thread one at a time.
#include "recording_session.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace trl_test {

namespace {

// Wraps one recorder and its image-library handle so that tests can feed it step by step, and
// generates the pictures and sound they feed. A recording runs from start through record_frame and
// record_sound to stop, and the cycle can be repeated on one session. Progress reports arrive on
// the video thread and are collected under lock_, from where the test's thread reads them.
constexpr auto report_timeout = std::chrono::seconds(60);

}  // namespace

RecordingSession::RecordingSession() {
  til = TIL_Create();
  TIL_Startup(til);
}

RecordingSession::~RecordingSession() {
  // The recorder was given til at start, so the recording has to end before the handle is cleaned
  // up and deleted.
  stop();
  TIL_Cleanup(til);
  TIL_Delete(til);
}

int RecordingSession::start(const std::filesystem::path& file, const TRL_VIDEO& video, const TDL_AUDIO_FORMAT& audio,
                            const TRL_RATE& rate) {
  {
    std::lock_guard guard(lock_);
    reports_.clear();
  }
  recorder.progress = progress;
  recorder.user = this;
  // The recorder is used again for the next file, so the values left by the previous recording are
  // cleared.
  recorder.bytes_written = 0;
  recorder.first_video_ms = 0;
  return trl::start_recording(recorder, til, file.c_str(), rate, video, audio);
}

void RecordingSession::stop() { trl::stop_recording(recorder); }

int RecordingSession::record_sound(const std::vector<uint8_t>& pcm, std::size_t piece) {
  for (std::size_t offset = 0; offset < pcm.size(); offset += piece) {
    // The last piece may be shorter: 2500 bytes in pieces of 1000 go as 1000, 1000 and 500. The
    // piece size must be above zero, or the offset would not advance.
    const std::size_t count = std::min(piece, pcm.size() - offset);
    if (const int code = recorder.audio.queue(0, {pcm.data() + offset, count})) return code;
  }
  return TRL_ERROR_NONE;
}

int RecordingSession::record_frame(const std::vector<uint8_t>& pixels, int width, int height, int64_t timestamp_ms,
                                   const TGL_TEXT* text) {
  // One deadline covers both waits, and -1 stands for running out of time.
  const auto deadline = std::chrono::steady_clock::now() + report_timeout;
  while (!recorder.video.is_ready()) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const int code = recorder.video.queue(text, {0, 100, 3, timestamp_ms, width, height, pixels.data()});
  // Waiting again makes the call synchronous, so the next frame is not dropped for coming too
  // early.
  while (!recorder.video.is_ready()) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return code;
}

bool RecordingSession::wait_for_reports(std::size_t count) {
  std::unique_lock guard(lock_);
  return reported_.wait_for(guard, report_timeout, [&] { return reports_.size() >= count; });
}

std::vector<ProgressReport> RecordingSession::reports() {
  std::lock_guard guard(lock_);
  return reports_;
}

void RecordingSession::progress(int64_t elapsed_ms, int64_t bytes_written, void* user) {
  auto& session = *static_cast<RecordingSession*>(user);
  // Runs before the lock is taken, so a test that blocks in here can still call reports from its
  // own thread.
  if (session.on_progress) session.on_progress();
  std::lock_guard guard(session.lock_);
  session.reports_.push_back({elapsed_ms, bytes_written});
  session.reported_.notify_all();
}

std::vector<uint8_t> make_frame(int width, int height, int seed) {
  // Rounds a row up to a multiple of 4 bytes: a width of 318 needs 954 bytes and gets (7632 + 31)
  // / 32 * 4 = 956.
  const int stride = (width * 24 + 31) / 32 * 4;
  std::vector<uint8_t> pixels(std::size_t(stride) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = &pixels[std::size_t(y) * stride + x * 3];
      // The casts wrap at 256, so large seeds such as time stamps work too: 1000 * 4 = 4000
      // becomes 160.
      pixel[0] = uint8_t(x + seed * 4);
      pixel[1] = uint8_t(y + seed * 2);
      pixel[2] = uint8_t((x ^ y) + seed);
    }
  }
  return pixels;
}

std::vector<uint8_t> make_uniform_frame(int width, int height, uint8_t value) {
  return std::vector<uint8_t>(std::size_t((width * 24 + 31) / 32 * 4) * height, value);
}

std::vector<uint8_t> make_tone(int64_t samples, int channels, int sample_rate, int bits) {
  std::vector<uint8_t> pcm;
  pcm.reserve(std::size_t(samples) * channels * bits / 8);
  for (int64_t i = 0; i < samples; ++i) {
    const double level = 0.5 * std::sin(2 * M_PI * 440.0 * double(i) / sample_rate);
    for (int c = 0; c < channels; ++c) {
      if (bits == 8) {
        // Samples of 8 bits are unsigned around 128, so half of full scale swings between about 64
        // and 192.
        pcm.push_back(uint8_t(128 + std::lround(level * 127)));
        continue;
      }
      // Signed little-endian samples of 16 or 32 bits.
      const auto value = uint32_t(int32_t(std::lround(level * 32767)) << (bits - 16));
      // Emits the low byte first. A 32-bit sample is the 16-bit one shifted up, so 0x4000 becomes
      // 0x40000000 and is stored as 0, 0, 0, 0x40.
      for (int shift = 0; shift < bits; shift += 8) pcm.push_back(uint8_t(value >> shift));
    }
  }
  return pcm;
}

TDL_AUDIO_FORMAT pcm_format(int channels, int sample_rate, int bits) {
  return {1, uint16_t(channels), uint32_t(sample_rate), uint16_t(bits)};
}

}  // namespace trl_test
