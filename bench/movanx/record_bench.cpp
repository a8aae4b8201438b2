// Recording 300 full-HD frames and 10 s of sound through the video control's engine against the
// ffmpeg tool encoding the same raw pictures and PCM with the same settings, on the same cores.
#include <bench_support/core_limit.h>
#include <bench_support/page_frames.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <movanx/movanx.h>

#include "log/tavo_log.h"
#include "tavo_ffmpeg.h"

namespace {

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int frame_count = 300;
// Frame i shows picture i % 16, so frame 16 repeats picture 0. Sixteen pictures take about 100 MB,
// where 300 separate ones would need almost 1.9 GB.
constexpr int distinct_frames = 16;
constexpr int sample_rate = 44100;
constexpr int sound_seconds = 10;
constexpr std::size_t frame_bytes = std::size_t(width) * 3 * height;  // rows are already 4-byte multiples
constexpr int cores = 4;

const std::vector<std::vector<uint8_t>>& frames() {
  static const auto made = bench_support::page_frames(width, height, distinct_frames);
  return made;
}

// 10 s of a stereo 16-bit tone.
const std::vector<int16_t>& sound() {
  static const auto made = [] {
    std::vector<int16_t> samples(std::size_t(sample_rate) * sound_seconds * 2);
    for (std::size_t i = 0; i < samples.size() / 2; ++i) {
      // Both channels get the same value, and the amplitude of 12000 stays well inside 16 bits.
      samples[2 * i] = samples[2 * i + 1] = int16_t(12000 * std::sin(2 * 3.14159265 * 440 * double(i) / sample_rate));
    }
    return samples;
  }();
  return made;
}

std::filesystem::path scratch(const char* name) {
  // The process id in front keeps runs at the same time apart, as in 1234_movanx.mp4.
  return std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name);
}


void ignore_progress(int64_t, int64_t, void*) {}

// Every picture is offered until the encoder takes it, as a host with a fast camera would see it.
void record_all(TavoFFmpeg& engine, const std::filesystem::path& file) {
  const VIDEOINFOHEADER video{333'333, width, height};
  const WAVEFORMATEX audio{2, sample_rate, 16};
  if (engine.StartRecord(file.c_str(), ignore_progress, nullptr, &video, &audio) != 0) return;
  // 8820 values; the 882000 of the whole sound make exactly 100 chunks, so the copy below never
  // reads past the end.
  const std::size_t chunk = sample_rate / 10 * 2;  // 100 ms of stereo samples
  std::size_t sent = 0;
  for (int i = 0; i < frame_count; ++i) {
    // Milliseconds at 30 frames a second: frame 1 is at 33, frame 299 at 9966.
    const int64_t now = int64_t(i) * 1000 / 30;
    // Sends the sound due by this frame's time, ahead of the picture. Chunks start at 0, 100, 200
    // ms and so on, so the second goes with frame 3 and the last, at 9900 ms, with frame 297.
    while (sent < sound().size() && int64_t(sent / 2) * 1000 / sample_rate <= now) {
      auto* pcm = static_cast<uint8_t*>(std::malloc(chunk * 2));
      std::memcpy(pcm, sound().data() + sent, chunk * 2);
      // A result of 0 means the engine has taken over the buffer; otherwise it is still ours to
      // free.
      if (engine.TransferPacket(1, int64_t(sent / 2) * 1000 / sample_rate, int(chunk * 2), 0, 0, pcm) != 0)
        std::free(pcm);
      sent += chunk;
    }
    // Each picture needs its own heap copy, because the engine keeps what it accepts while
    // frames() is used again.
    auto* picture = static_cast<uint8_t*>(std::malloc(frame_bytes));
    std::memcpy(picture, frames()[i % distinct_frames].data(), frame_bytes);
    // While the encoder is busy the buffer stays with the caller, and the same one is offered
    // again after a short sleep.
    while (engine.TransferPacket(0, now, 0, width, height, picture) == FFMPEG_ERROR_ENCODER_BUSY) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  engine.StopRecord();
}

void BM_MovanxRecording(benchmark::State& state) {
  const bench_support::CoreLimit limit(cores);
  TavoLog log;
  TavoFFmpeg engine;
  const auto file = scratch("movanx.mp4");
  // Called here for their side effect: the pictures and the sound are made before the timing
  // starts.
  frames();
  sound();
  for (auto _ : state) record_all(engine, file);
  state.counters["file_kB"] = double(std::filesystem::file_size(file)) / 1024;
  std::filesystem::remove(file);
}
BENCHMARK(BM_MovanxRecording)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_FfmpegSameSettings(benchmark::State& state) {
  const bench_support::CoreLimit limit(cores);
  const auto file = scratch("ffmpeg.mp4");
  const auto pcm = scratch("sound.raw");
  // The stream is a temporary, closed at the end of the statement, so the sound is complete on
  // disk before ffmpeg opens it.
  std::ofstream(pcm, std::ios::binary)
      .write(reinterpret_cast<const char*>(sound().data()), std::streamsize(sound().size() * 2));
  frames();
  // Pictures come through standard input and the sound from the file. The literal rates of 30 and
  // 44100 have to match the recording side, and -y lets the second iteration overwrite the first
  // one's file.
  const std::string command =
      "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgr24 -s " + std::to_string(width) + "x" +
      std::to_string(height) + " -r 30 -i - -f s16le -ar 44100 -ac 2 -i '" + pcm.string() +
      "' -c:v libx264 -pix_fmt yuv420p -preset superfast -tune zerolatency -crf 25 -profile:v high -coder ac "
      "-me_method hex -qmin 10 -qmax 30 -qdiff 4 -me_range 16 -qcomp 0.6 -refs 4 -subq 7 -g 30 -keyint_min 30 -bf 0 "
      "-c:a aac -b:a 128k -f mp4 '" +
      file.string() + "'";
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "w");
    if (pipe == nullptr) {
      state.SkipWithError("ffmpeg did not start");
      return;
    }
    for (int i = 0; i < frame_count; ++i) fwrite(frames()[i % distinct_frames].data(), 1, frame_bytes, pipe);
    // Waits for ffmpeg to exit, so the end of the encoding and the finishing of the file count in
    // the time.
    pclose(pipe);
  }
  state.counters["file_kB"] = double(std::filesystem::file_size(file)) / 1024;
  std::filesystem::remove(file);
  std::filesystem::remove(pcm);
}
BENCHMARK(BM_FfmpegSameSettings)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
