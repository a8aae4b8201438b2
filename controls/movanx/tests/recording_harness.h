// Drives the engine's recorder with generated pictures and sound, and collects its progress reports.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <vector>

#include "log/tavo_log.h"
#include "tavo_ffmpeg.h"

namespace movanx_test {

struct Progress {
  int64_t seconds;
  int64_t bytes;
};

// A BGR24 picture with rows padded to 4 bytes in a malloc block: a diagonal ramp shifted by phase,
// or one colour when a colour is given.
uint8_t* make_picture(int width, int height, int phase);
uint8_t* make_solid_picture(int width, int height, uint8_t blue, uint8_t green, uint8_t red);

// Interleaved PCM of a sine tone (8-bit unsigned, 16- or 32-bit signed) in a malloc block.
uint8_t* make_tone(int channels, int bits, int rate, int64_t first_sample, int samples, double frequency,
                   double amplitude, int* size);

class RecordingHarness {
 public:
  RecordingHarness();
  ~RecordingHarness();

  int start(const std::filesystem::path& file, int width, int height, int64_t frame_time, int channels = 2,
            int bits = 16, int rate = 44100);
  // Offers a picture until the encoder takes it; false when it was refused otherwise.
  bool add_picture(int64_t timestamp, int width, int height, uint8_t* picture);
  int add_sound(int64_t timestamp, uint8_t* pcm, int size);
  void stop() { engine.StopRecord(); }
  std::vector<Progress> progress();

  TavoLog log;
  TavoFFmpeg engine;

 private:
  static void on_progress(int64_t seconds, int64_t bytes, void* user);
  std::mutex lock_;
  std::vector<Progress> progress_;
};

}  // namespace movanx_test
