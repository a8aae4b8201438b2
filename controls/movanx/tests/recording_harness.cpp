// Drives the engine's recorder with generated pictures and sound.
#include "recording_harness.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <thread>

#include <movanx/movanx.h>

namespace movanx_test {

namespace {

// Rounds the byte count of a row up to a multiple of 4: a width of 1366 needs 4098 bytes and gets
// 4100, while 320 needs 960 and gets no padding.
int padded_row(int width) { return (width * 3 + 3) / 4 * 4; }

}  // namespace

uint8_t* make_picture(int width, int height, int phase) {
  const int row = padded_row(width);
  // Zeroed memory gives the padding bytes a fixed value, and a C allocation matches the std::free
  // in add_picture and add_sound.
  auto* picture = static_cast<uint8_t*>(std::calloc(std::size_t(row) * height, 1));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = picture + y * row + x * 3;
      // The mask wraps the ramp instead of clamping it: x = 250 at phase 3 gives 262, stored as 6.
      pixel[0] = uint8_t((x + phase * 4) & 0xFF);
      pixel[1] = uint8_t((y + phase * 2) & 0xFF);
      pixel[2] = uint8_t(((x + y) / 2) & 0xFF);
    }
  }
  return picture;
}

uint8_t* make_solid_picture(int width, int height, uint8_t blue, uint8_t green, uint8_t red) {
  const int row = padded_row(width);
  auto* picture = static_cast<uint8_t*>(std::calloc(std::size_t(row) * height, 1));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* pixel = picture + y * row + x * 3;
      pixel[0] = blue;
      pixel[1] = green;
      pixel[2] = red;
    }
  }
  return picture;
}

// Stores the block's byte count in *size, which add_sound needs. The sine is computed from
// first_sample + i, the position in the whole recording, so consecutive blocks join without a jump
// in the wave.
uint8_t* make_tone(int channels, int bits, int rate, int64_t first_sample, int samples, double frequency,
                   double amplitude, int* size) {
  const int bytes = bits / 8;
  *size = samples * channels * bytes;
  auto* pcm = static_cast<uint8_t*>(std::malloc(std::size_t(*size)));
  for (int i = 0; i < samples; ++i) {
    const double value =
        amplitude * std::sin(2 * std::numbers::pi * frequency * double(first_sample + i) / double(rate));
    for (int c = 0; c < channels; ++c) {
      uint8_t* sample = pcm + (i * channels + c) * bytes;
      // 8-bit PCM is unsigned with silence at 128, so full amplitude spans 1 to 255; the wider
      // formats are signed around 0.
      if (bits == 8) {
        *sample = uint8_t(std::lround(128 + 127 * value));
      } else if (bits == 16) {
        const int16_t v = int16_t(std::lround(32767 * value));
        // Copying bytes avoids writing an int16_t through a pointer into a byte buffer.
        std::memcpy(sample, &v, 2);
      } else {
        const int32_t v = int32_t(std::lround(2147483647.0 * value));
        std::memcpy(sample, &v, 4);
      }
    }
  }
  return pcm;
}

// The log's clock returns one fixed time, so the time it supplies does not vary between runs.
RecordingHarness::RecordingHarness() : log([] { return win::LocalTime{2024, 1, 1, 1, 0, 0, 0, 0}; }) {
  engine.Initialize(&log);
}

// Stops while all members still exist: lock_ and progress_ are declared after engine and so are
// destroyed before it, yet on_progress uses both.
RecordingHarness::~RecordingHarness() { engine.StopRecord(); }

int RecordingHarness::start(const std::filesystem::path& file, int width, int height, int64_t frame_time, int channels,
                            int bits, int rate) {
  const VIDEOINFOHEADER video{frame_time, width, height};
  const WAVEFORMATEX audio{uint16_t(channels), uint32_t(rate), uint16_t(bits)};
  // Passing this as the user pointer lets the static on_progress find its harness again.
  return engine.StartRecord(file.c_str(), on_progress, this, &video, &audio);
}

// The caller gives up the picture in every case: the engine keeps it on 0, and any refusal other
// than busy frees it here. While busy, the same block is offered again after 1 ms.
bool RecordingHarness::add_picture(int64_t timestamp, int width, int height, uint8_t* picture) {
  for (;;) {
    const int result = engine.TransferPacket(0, timestamp, 0, width, height, picture);
    if (result == 0) return true;
    if (result != FFMPEG_ERROR_ENCODER_BUSY) {
      std::free(picture);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Makes one attempt without retrying. A refused block is freed here, so the caller only looks at
// the code.
int RecordingHarness::add_sound(int64_t timestamp, uint8_t* pcm, int size) {
  const int result = engine.TransferPacket(1, timestamp, size, 0, 0, pcm);
  if (result != 0) std::free(pcm);
  return result;
}

// Returns a copy made under the lock, so the caller can read it while further reports arrive.
std::vector<Progress> RecordingHarness::progress() {
  std::lock_guard guard(lock_);
  return progress_;
}

void RecordingHarness::on_progress(int64_t seconds, int64_t bytes, void* user) {
  auto& harness = *static_cast<RecordingHarness*>(user);
  std::lock_guard guard(harness.lock_);
  harness.progress_.push_back({seconds, bytes});
}

}  // namespace movanx_test
