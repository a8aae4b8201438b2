// Page operations on camera pictures of 3264 x 2448 and 4608 x 3456 (the last argument, 0 or 1)
// against the floor no implementation can go below: decoding the source JPEG and encoding the
// outputs with libjpeg-turbo. Each benchmark reports its time as a multiple of that floor
// ("x_floor"), and its processor time as a multiple of the floor's ("cpu_x_floor"). For figures
// run with --benchmark_min_time=2 (medians of many calls), under taskset -c <core> for the
// one-core ones.
// Live helpers run on 1280 x 960 frames; a fifth of a 30 fps frame interval is 6.7 ms.
#include <jwapp/jwapp.h>

#include "camera_pictures.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <time.h>

using namespace jwapp_bench;

namespace {

const cv::Size kFrame(1280, 960);
constexpr int kQuality = 80;

std::vector<unsigned char> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Decoding the source and encoding every output file the operation wrote, with the same
// libjpeg-turbo calls and quality the library uses.
class Floor {
 public:
  Floor(const std::filesystem::path& source, const std::vector<std::filesystem::path>& outputs)
      : jpeg_(read_file(source)), decoder_(tjInitDecompress()), encoder_(tjInitCompress()) {
    for (const auto& output : outputs) results_.push_back(cv::imread(output.string(), cv::IMREAD_UNCHANGED));
  }
  ~Floor() {
    tjDestroy(decoder_);
    tjDestroy(encoder_);
  }
  Floor(const Floor&) = delete;
  Floor& operator=(const Floor&) = delete;

  void run() {
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    tjDecompressHeader3(decoder_, jpeg_.data(), jpeg_.size(), &width, &height, &subsampling, &colourspace);
    // Left unset like any decoder's target: zeroing 48 MB first is not part of the floor.
    const auto pixels = std::make_unique_for_overwrite<unsigned char[]>(std::size_t(width) * height * 3);
    tjDecompress2(decoder_, jpeg_.data(), jpeg_.size(), pixels.get(), width, 0, height, TJPF_BGR, 0);
    for (const cv::Mat& result : results_) {
      unsigned char* out = nullptr;
      unsigned long size = 0;
      bool gray = result.channels() == 1;
      tjCompress2(encoder_, result.data, result.cols, int(result.step), result.rows, gray ? TJPF_GRAY : TJPF_BGR, &out,
                  &size, gray ? TJSAMP_GRAY : TJSAMP_420, kQuality, 0);
      tjFree(out);
    }
  }

 private:
  std::vector<unsigned char> jpeg_;
  std::vector<cv::Mat> results_;
  tjhandle decoder_, encoder_;
};

struct Times {
  double wall, cpu;  // seconds; cpu: all the process's threads together
};

double process_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

Times times_of(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = process_cpu_seconds();
  work();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), process_cpu_seconds() - cpu};
}

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// Runs one file operation and, in turn with it, its floor, so that both see the same load
// on a shared machine; reports the ratio of their medians. An operation expected to find
// nothing has as its floor the decode and one encode of the picture, the least that passing
// it whole on would cost, and reports whether it found something after all ("found").
void against_floor(benchmark::State& state, const std::filesystem::path& source,
                   const std::vector<std::filesystem::path>& outputs, const std::function<int()>& operation,
                   int expected = JW_OK) {
  if (int code = operation(); code != expected) {
    if (expected == JW_OK) {
      state.SkipWithError(("operation failed with " + std::to_string(code)).c_str());
      return;
    }
    state.counters["found"] = 1;
  }
  Floor floor(source, expected == JW_OK ? outputs : std::vector{source});
  std::vector<double> operation_wall, operation_cpu, floor_wall, floor_cpu;
  for (auto _ : state) {
    const Times operation_time = times_of([&] { benchmark::DoNotOptimize(operation()); });
    state.PauseTiming();
    const Times floor_time = times_of([&] { floor.run(); });
    state.ResumeTiming();
    operation_wall.push_back(operation_time.wall), operation_cpu.push_back(operation_time.cpu);
    floor_wall.push_back(floor_time.wall), floor_cpu.push_back(floor_time.cpu);
  }
  state.counters["floor_ms"] = median(floor_wall) * 1000;
  state.counters["x_floor"] = median(operation_wall) / median(floor_wall);
  // Processor time against the floor's, which a loaded machine's waits do not inflate: under
  // taskset on one core, the one-core ratio.
  state.counters["cpu_x_floor"] = median(operation_cpu) / median(floor_cpu);
}

IMG_PROCESS_PARAM param_with(int colour_mode) {
  IMG_PROCESS_PARAM param{};
  param.ColorMode = colour_mode;
  param.quality = kQuality;
  param.mode = 2;
  param.nIntensity = 3;
  param.nStampColor = 1;
  return param;
}

// Both camera sizes for every benchmark given its other arguments.
void camera_sizes(benchmark::internal::Benchmark* benchmark, const std::vector<std::vector<int64_t>>& others) {
  for (const auto& args : others)
    for (int size = 0; size < int(std::size(kCameraSizes)); ++size) {
      std::vector<int64_t> with_size = args;
      with_size.push_back(size);
      benchmark->Args(with_size);
    }
  benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

void cut_single_page(benchmark::State& state, Picture picture, int size, int colour_mode, int expected = JW_OK) {
  IMG_PROCESS_PARAM param = param_with(colour_mode);
  // What the camera engine asks for by default with every cut.
  param.isRotateByOri = 1;
  param.isRepairBlackEdge = 1;
  const auto& photo = picture_file(picture, size);
  auto base = scratch_file("cut_base.jpg"), target = scratch_file("cut_target.jpg");
  auto s = wide(photo), b = wide(base), t = wide(target);
  against_floor(
      state, photo, {base, target},
      [&] {
        PageCorners corners{};
        return JW_CutSinglePageWithBase(s.c_str(), b.c_str(), t.c_str(), &param, &corners);
      },
      expected);
}

void unfold_as_one(benchmark::State& state, Picture picture, int size, int expected = JW_OK) {
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_COLOUR);
  const auto& photo = picture_file(picture, size);
  auto base = scratch_file("unfold_base.jpg"), target = scratch_file("unfold_target.jpg");
  auto s = wide(photo), b = wide(base), t = wide(target);
  against_floor(
      state, photo, {base, target}, [&] { return JW_UnfoldPageByEdge_W(s.c_str(), b.c_str(), t.c_str(), &param); },
      expected);
}

void unfold_in_two(benchmark::State& state, Picture picture, int size, int expected = JW_OK) {
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_COLOUR);
  const auto& photo = picture_file(picture, size);
  std::vector<std::filesystem::path> outputs = {scratch_file("bl.jpg"), scratch_file("br.jpg"), scratch_file("tl.jpg"),
                                                scratch_file("tr.jpg")};
  auto s = wide(photo), bl = wide(outputs[0]), br = wide(outputs[1]), tl = wide(outputs[2]), tr = wide(outputs[3]);
  against_floor(
      state, photo, outputs,
      [&] { return JW_UnfoldPage2HalfByEdge_W(s.c_str(), bl.c_str(), br.c_str(), tl.c_str(), tr.c_str(), &param); },
      expected);
}

void BM_CutSinglePage(benchmark::State& state) {
  cut_single_page(state, Picture::page, int(state.range(1)), int(state.range(0)));
}
BENCHMARK(BM_CutSinglePage)->Apply([](auto* b) {
  camera_sizes(b, {{JW_COLOR_COLOUR}, {JW_COLOR_GRAY}, {JW_COLOR_BLACK_WHITE}});
});

// The text-line model's cost where it runs: against BM_CutSinglePage/1.
void BM_CutCurledPage(benchmark::State& state) {
  cut_single_page(state, Picture::curled_page, int(state.range(0)), JW_COLOR_COLOUR);
}
BENCHMARK(BM_CutCurledPage)->Apply([](auto* b) { camera_sizes(b, {std::vector<int64_t>{}}); });

// A book spread cut as one flat page: the cut takes one of its pages.
void BM_CutSpreadAsOnePage(benchmark::State& state) {
  cut_single_page(state, Picture::spread, int(state.range(0)), JW_COLOR_COLOUR);
}
BENCHMARK(BM_CutSpreadAsOnePage)->Apply([](auto* b) { camera_sizes(b, {std::vector<int64_t>{}}); });

void BM_UnfoldCurledPage(benchmark::State& state) { unfold_as_one(state, Picture::curled_page, int(state.range(0))); }
BENCHMARK(BM_UnfoldCurledPage)->Apply([](auto* b) { camera_sizes(b, {std::vector<int64_t>{}}); });

void BM_UnfoldSpreadAsOne(benchmark::State& state) { unfold_as_one(state, Picture::spread, int(state.range(0))); }
BENCHMARK(BM_UnfoldSpreadAsOne)->Apply([](auto* b) { camera_sizes(b, {std::vector<int64_t>{}}); });

void BM_UnfoldSpreadInTwoPages(benchmark::State& state) { unfold_in_two(state, Picture::spread, int(state.range(0))); }
BENCHMARK(BM_UnfoldSpreadInTwoPages)->Apply([](auto* b) { camera_sizes(b, {std::vector<int64_t>{}}); });

// Pictures holding no page: each call says so within a share of the decode.
enum Call {
  kCut,
  kUnfold,
  kUnfoldInTwo,
  kDetectEdges
};

void BM_NothingToFind(benchmark::State& state) {
  const auto picture = Picture(state.range(1));
  const int size = int(state.range(2));
  state.SetLabel(name_of(picture));
  switch (Call(state.range(0))) {
    case kCut: cut_single_page(state, picture, size, JW_COLOR_COLOUR, JW_ERR_NOT_FOUND); break;
    case kUnfold: unfold_as_one(state, picture, size, JW_ERR_NOT_FOUND); break;
    case kUnfoldInTwo: unfold_in_two(state, picture, size, JW_ERR_NOT_FOUND); break;
    case kDetectEdges: {
      const auto& photo = picture_file(picture, size);
      const auto s = wide(photo);
      against_floor(
          state, photo, {},
          [&] {
            PageEdgeSet edges{};
            return JW_DetectEdge4UnfoldPage_W(s.c_str(), &edges);
          },
          JW_ERR_NOT_FOUND);
      break;
    }
  }
}
BENCHMARK(BM_NothingToFind)->Apply([](auto* b) {
  std::vector<std::vector<int64_t>> cases;
  for (int call : {kCut, kUnfold, kUnfoldInTwo, kDetectEdges})
    for (Picture picture : {Picture::noise, Picture::blank_bed, Picture::desk}) cases.push_back({call, int(picture)});
  camera_sizes(b, cases);
});

void BM_ColorConvert(benchmark::State& state) {
  IMG_PROCESS_PARAM param = param_with(int(state.range(0)));
  const auto& photo = picture_file(Picture::page, 1);
  auto target = scratch_file("converted.jpg");
  auto s = wide(photo), t = wide(target);
  against_floor(state, photo, {target}, [&] { return JW_ColorConvert(s.c_str(), t.c_str(), &param); });
}
BENCHMARK(BM_ColorConvert)
    ->Arg(JW_COLOR_COLOUR)
    ->Arg(JW_COLOR_SHADING)
    ->Arg(JW_COLOR_SEAL)
    ->Arg(JW_COLOR_GRAY)
    ->Arg(JW_COLOR_BLACK_WHITE)
    ->Arg(JW_COLOR_AUTO)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

cv::Mat live_frame() {
  cv::Mat frame;
  cv::resize(cv::imread(picture_file(Picture::page, 1).string()), frame, kFrame, 0, 0, cv::INTER_AREA);
  return frame;
}

void BM_DetectSinglePageLive(benchmark::State& state) {
  cv::Mat frame = live_frame();
  IMG_PROCESS_PARAM param = param_with(0);
  for (auto _ : state) {
    PageCorners corners{};
    benchmark::DoNotOptimize(JW_DetectSinglePageFromData(frame.data, frame.cols, frame.rows, &corners, &param));
  }
}
BENCHMARK(BM_DetectSinglePageLive)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DetectMultiPageLive(benchmark::State& state) {
  cv::Mat frame = live_frame();
  for (auto _ : state) {
    JW_MultiPageCorners pages{};
    benchmark::DoNotOptimize(JW_DetectMultiPageFromData(frame.data, frame.cols, frame.rows, &pages, 2));
  }
}
BENCHMARK(BM_DetectMultiPageLive)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageTurnUpdateLive(benchmark::State& state) {
  cv::Mat frame = live_frame();
  JW_PageTurningDetectFromData_Init(frame.data, frame.cols, frame.rows, 2, 0, 0);
  for (auto _ : state)
    benchmark::DoNotOptimize(JW_PageTurningDetectFromData_Update(frame.data, frame.cols, frame.rows, 0, 0));
}
BENCHMARK(BM_PageTurnUpdateLive)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
