// Recording 300 full-HD frames at the camera engine's settings (constant rate factor 35, 10 frames a
// second) against ffmpeg encoding the same raw frames with libx264 at the same settings, and the
// realtime factor of the recorder on two cores.
#include <bench_support/core_limit.h>
#include <bench_support/page_frames.h>
#include <bench_support/brief_run.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "recorder.h"

namespace {

// Times the same 300 page frames going into an MP4 by two routes: the recorder library called in
// process, and an ffmpeg child fed through a pipe. Both cycle through 16 prepared frames, made
// before the clock starts, so generating them is not measured. Both clocks run from starting the
// encoder to shutting it down. The counters then give seconds of video per second of wall time and
// the size of the file.
constexpr int width = 1920;
constexpr int height = 1080;
constexpr int fps = 10;
constexpr int frame_count = 300;
constexpr int distinct_frames = 16;
// Three bytes a pixel without row padding: 1920 * 3 * 1080 = 6,220,800. Raw video has no frame
// marks, so each write to ffmpeg must be exactly this long.
constexpr std::size_t frame_bytes = std::size_t(width) * 3 * height;

void ignore_progress(int64_t, int64_t, void*) {}

const std::vector<std::vector<uint8_t>>& frames() {
  // Built on the first call and shared afterwards, which is why both benchmarks call frames() once
  // before their loops.
  static const auto made = bench_support::page_frames(width, height, distinct_frames);
  return made;
}

std::filesystem::path scratch(const char* name) {
  // The process id keeps two runs at the same time from writing to one file.
  return std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name);
}


void record_all(TIL_HANDLE til, const std::filesystem::path& file) {
  trl_recorder recorder;
  recorder.progress = ignore_progress;
  const int code =
      trl::start_recording(recorder, til, file.c_str(), {3, 35}, {0, width, height, fps}, {1, 2, 44100, 16});
  if (code != 0) return;
  // Each frame waits until the recorder is ready, so frames go in as fast as it takes them, not at
  // 10 a second.
  for (int i = 0; i < frame_count; ++i) {
    while (!recorder.video.is_ready()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    // Timestamps advance by 1000 / 10 = 100 a frame, so frame 299 carries 29,900. Its picture is
    // number 299 % 16 = 11.
    recorder.video.queue(nullptr,
                         {0, 100, 3, int64_t(i) * 1000 / fps, width, height, frames()[i % distinct_frames].data()});
  }
  trl::stop_recording(recorder);
}

void BM_Recorder(benchmark::State& state) {
  const bench_support::CoreLimit limit(int(state.range(0)));
  TIL_HANDLE til = TIL_Create();
  TIL_Startup(til);
  const auto file = scratch("recorder.mp4");
  frames();
  double seconds = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    record_all(til, file);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }
  // One iteration holds 300 / 10 = 30 seconds of video, so two iterations taking 12 seconds in all
  // give a factor of 5.
  state.counters["realtime_factor"] = double(frame_count) / fps * double(state.iterations()) / seconds;
  state.counters["file_kB"] = double(std::filesystem::file_size(file)) / 1024;
  std::filesystem::remove(file);
  TIL_Cleanup(til);
  TIL_Delete(til);
}
// Both sides on every core and on two, each timed twice.
void OnAllAndTwoCores(benchmark::internal::Benchmark* run) {
  run->ArgName("cores")
      ->Arg(0)
      ->Arg(2)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(bench_support::iterations(2));
}
BENCHMARK(BM_Recorder)->Apply(OnAllAndTwoCores);

void BM_FfmpegLibx264(benchmark::State& state) {
  const bench_support::CoreLimit limit(int(state.range(0)));
  const auto file = scratch("ffmpeg.mp4");
  frames();
  // Size, pixel format and rate stand before the input because raw frames carry none of them. The
  // key frame interval equals the frame rate, one a second, and -y lets each iteration overwrite
  // the last file.
  const std::string command = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgr24 -s " + std::to_string(width) +
                              "x" + std::to_string(height) + " -r " + std::to_string(fps) +
                              " -i - -an -c:v libx264 -preset faster -tune zerolatency -crf 35 -g " +
                              std::to_string(fps) + " -keyint_min " + std::to_string(fps) +
                              " -bf 0 -pix_fmt nv12 -x264-params sliced-threads=0 -f mp4 '" + file.string() + "'";
  double seconds = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    FILE* pipe = popen(command.c_str(), "w");
    if (pipe == nullptr) {
      state.SkipWithError("ffmpeg did not start");
      return;
    }
    for (int i = 0; i < frame_count; ++i) fwrite(frames()[i % distinct_frames].data(), 1, frame_bytes, pipe);
    // Closing the pipe ends ffmpeg's input and waits for it to exit, so the time includes
    // finishing the file.
    pclose(pipe);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }
  state.counters["realtime_factor"] = double(frame_count) / fps * double(state.iterations()) / seconds;
  state.counters["file_kB"] = double(std::filesystem::file_size(file)) / 1024;
  std::filesystem::remove(file);
}
BENCHMARK(BM_FfmpegLibx264)->Apply(OnAllAndTwoCores);

}  // namespace
