// A recorder driven behind the exports, so that a test can wait for the video thread to take the next
// frame, with its image-library handle, a scratch folder and the progress reports it made.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include <test_support/temporary_folder.h>
#include <trl/trl.h>

#include "recorder.h"

namespace trl_test {

struct ProgressReport {
  int64_t elapsed_ms;
  int64_t bytes_written;
};

class RecordingSession {
 public:
  RecordingSession();
  ~RecordingSession();

  int start(const std::filesystem::path& file, const TRL_VIDEO& video, const TDL_AUDIO_FORMAT& audio,
            const TRL_RATE& rate = {3, 35});
  // Offers a frame and waits until the video thread has finished with it.
  int record_frame(const std::vector<uint8_t>& pixels, int width, int height, int64_t timestamp_ms,
                   const TGL_TEXT* text = nullptr);
  int record_sound(const std::vector<uint8_t>& pcm, std::size_t piece);
  void stop();
  bool wait_for_reports(std::size_t count);
  std::vector<ProgressReport> reports();

  // Runs on the video thread inside every progress report.
  std::function<void()> on_progress;

  trl_recorder recorder;
  TIL_HANDLE til = nullptr;
  test_support::TemporaryFolder temporary;
  const std::filesystem::path& folder = temporary.path();

 private:
  static void progress(int64_t elapsed_ms, int64_t bytes_written, void* user);

  std::mutex lock_;
  std::condition_variable reported_;
  std::vector<ProgressReport> reports_;
};

// BGR rows padded to 4 bytes, a pattern that moves with seed so frames differ.
std::vector<uint8_t> make_frame(int width, int height, int seed);
std::vector<uint8_t> make_uniform_frame(int width, int height, uint8_t value);

// Interleaved PCM of a 440 Hz tone at half of full scale, 8, 16 or 32 bits a sample.
std::vector<uint8_t> make_tone(int64_t samples, int channels, int sample_rate, int bits);
TDL_AUDIO_FORMAT pcm_format(int channels, int sample_rate, int bits);

}  // namespace trl_test
