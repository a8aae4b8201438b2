// The import's copy stage on 200 camera pictures against cp copying the same files.
#include <bench_support/brief_run.h>
#include <benchmark/benchmark.h>

#include "support/bench_timing.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <win/messages.h>
#include <win/process.h>

#include "file_list_load_thread.h"
#include "program_messages.h"

namespace fs = std::filesystem;

namespace {

using bench_timing::median;
using bench_timing::seconds_of;

constexpr int kPictures = 200;

// A camera-sized page with paper texture, so the JPEG is as large as a real capture.
std::vector<unsigned char> camera_jpeg() {
  cv::Mat picture(2448, 3264, CV_8UC3);
  cv::randu(picture, cv::Scalar(150, 150, 150), cv::Scalar(230, 230, 230));
  std::vector<unsigned char> encoded;
  cv::imencode(".jpg", picture, encoded, {cv::IMWRITE_JPEG_QUALITY, 85});
  return encoded;
}

// The pictures in a scratch folder of their own, removed afterwards.
struct Pictures {
  fs::path folder = fs::temp_directory_path() / ("pagelist-bench-" + std::to_string(getpid()));
  std::vector<std::u16string> files;

  Pictures() {
    const auto bytes = camera_jpeg();
    fs::create_directories(folder / "in");
    for (int i = 0; i < kPictures; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "IMG_%04d.jpg", i + 1);
      const fs::path path = folder / "in" / name;
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      files.push_back(path.u16string());
    }
  }
  ~Pictures() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

// Runs the copy stage from its thread message to the pages-ready message.
void import_all(CFileListLoadThread& thread, const std::vector<std::u16string>& files) {
  const HWND window = win::create_window([](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == kMsgImportPagesReady) win::post_quit_message(0);
    return 0;
  });
  thread.ImportFiles(files, {{window, kMsgImportPagesReady}}, nullptr, kMsgProgress);
  win::run_message_loop();
  win::destroy_window(window);
  benchmark::DoNotOptimize(thread.TakePages());
}

void copy_with_cp(const std::vector<std::u16string>& files, const fs::path& target) {
  fs::create_directories(target);
  std::vector<std::string> arguments;
  for (const auto& file : files) arguments.push_back(fs::path(file).string());
  arguments.push_back(target.string());
  win::Process::start("/bin/cp", arguments).wait();
}

// Both in turn, each first every other round, so that both see the same load and the same
// write-back of the round before on a shared machine; the ratio of medians.
void BM_ImportCopyStage(benchmark::State& state) {
  Pictures pictures;
  const fs::path imports = pictures.folder / "base4imp";
  const fs::path copies = pictures.folder / "cp";
  CFileListLoadThread thread(imports.u16string());
  std::vector<double> import_times, cp_times;
  bool import_first = true;
  for (auto _ : state) {
    const auto run_import = [&] { import_times.push_back(seconds_of([&] { import_all(thread, pictures.files); })); };
    const auto run_cp = [&] {
      state.PauseTiming();
      cp_times.push_back(seconds_of([&] { copy_with_cp(pictures.files, copies); }));
      state.ResumeTiming();
    };
    if (import_first) {
      run_import();
      run_cp();
    } else {
      run_cp();
      run_import();
    }
    import_first = !import_first;
    state.PauseTiming();
    fs::remove_all(imports);
    fs::remove_all(copies);
    state.ResumeTiming();
  }
  state.counters["cp_ms"] = median(cp_times) * 1000;
  state.counters["x_cp"] = median(import_times) / median(cp_times);
}
BENCHMARK(BM_ImportCopyStage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench_support::iterations(8));

}  // namespace
