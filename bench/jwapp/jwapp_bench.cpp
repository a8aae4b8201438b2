// Page operations on 4608 x 3456 camera pictures against the floor no implementation can
// go below: decoding the source JPEG and encoding the outputs with libjpeg-turbo.
// Each benchmark reports its time as a multiple of that floor ("x_floor").
// Live helpers run on 1280 x 960 frames; a fifth of a 30 fps frame interval is 6.7 ms.
#include <jwapp/jwapp.h>

#include "curled_page.h"
#include "fixtures.h"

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
#include <unistd.h>

using namespace jwapp_test;

namespace {

const cv::Size kSource(4608, 3456);
const cv::Size kFrame(1280, 960);
constexpr int kQuality = 80;

// Scratch folder for sources and outputs, removed when the run ends.
struct ScratchFolder {
  std::filesystem::path path = std::filesystem::temp_directory_path() / ("jwapp_bench_" + std::to_string(getpid()));
  ScratchFolder() { std::filesystem::create_directories(path); }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::filesystem::path& folder() {
  static const ScratchFolder scratch;
  return scratch.path;
}

std::u16string wide(const std::filesystem::path& path) {
  std::u16string out;
  for (char8_t c : path.u8string()) out += char16_t(c);
  return out;
}

std::vector<unsigned char> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A page scene and a book spread at full camera resolution, written once.
const std::filesystem::path& page_photo() {
  static const std::filesystem::path path = [] {
    std::mt19937 random(1);
    PageStyle page_style;
    page_style.size = {2550, 3300};
    page_style.font_height = 60;
    Page page = render_page(page_style, random);
    SceneStyle style;
    style.frame = kSource;
    style.tilt_degrees = 6;
    style.perspective = 8;
    style.uneven_light = true;
    style.noise = 3;
    style.page_share = 0.5;
    Scene scene = place_page(page.image, style, random);
    auto p = folder() / "page.jpg";
    cv::imwrite(p.string(), scene.picture, {cv::IMWRITE_JPEG_QUALITY, 90});
    return p;
  }();
  return path;
}

// A curled page held at an angle with one side off the frame, at full camera resolution: its
// edges do not suffice, and the cut flattens it by its text lines.
const std::filesystem::path& curled_page_photo() {
  static const std::filesystem::path path = [] {
    std::mt19937 random(3);
    CurledPageStyle style;
    style.frame = kSource;
    style.curl_mm = 30;
    style.tilt_degrees = 25;
    style.tilt_azimuth = 20;
    style.sides_out = {2};
    const CurledPage photo = render_curled_page(style, random);
    auto p = folder() / "curled_page.jpg";
    cv::imwrite(p.string(), photo.picture, {cv::IMWRITE_JPEG_QUALITY, 90});
    return p;
  }();
  return path;
}

const std::filesystem::path& spread_photo() {
  static const std::filesystem::path path = [] {
    std::mt19937 random(2);
    SpreadStyle style;
    style.frame = kSource;
    Spread spread = render_spread(style, random);
    auto p = folder() / "spread.jpg";
    cv::imwrite(p.string(), spread.picture, {cv::IMWRITE_JPEG_QUALITY, 90});
    return p;
  }();
  return path;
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

double seconds_of(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// Runs one file operation and, in turn with it, its floor, so that both see the same load
// on a shared machine; reports the ratio of their medians.
void against_floor(benchmark::State& state, const std::filesystem::path& source,
                   const std::vector<std::filesystem::path>& outputs, const std::function<int()>& operation) {
  if (int code = operation(); code != JW_OK) {
    state.SkipWithError(("operation failed with " + std::to_string(code)).c_str());
    return;
  }
  Floor floor(source, outputs);
  std::vector<double> operation_times, floor_times;
  for (auto _ : state) {
    operation_times.push_back(seconds_of([&] { benchmark::DoNotOptimize(operation()); }));
    state.PauseTiming();
    floor_times.push_back(seconds_of([&] { floor.run(); }));
    state.ResumeTiming();
  }
  state.counters["floor_ms"] = median(floor_times) * 1000;
  state.counters["x_floor"] = median(operation_times) / median(floor_times);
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

void cut_single_page(benchmark::State& state, const std::filesystem::path& photo) {
  IMG_PROCESS_PARAM param = param_with(int(state.range(0)));
  // What the camera engine asks for by default with every cut.
  param.isRotateByOri = 1;
  param.isRepairBlackEdge = 1;
  auto base = folder() / "cut_base.jpg", target = folder() / "cut_target.jpg";
  auto s = wide(photo), b = wide(base), t = wide(target);
  against_floor(state, photo, {base, target}, [&] {
    PageCorners corners{};
    return JW_CutSinglePageWithBase(s.c_str(), b.c_str(), t.c_str(), &param, &corners);
  });
}

void BM_CutSinglePage(benchmark::State& state) { cut_single_page(state, page_photo()); }
BENCHMARK(BM_CutSinglePage)
    ->Arg(JW_COLOR_COLOUR)
    ->Arg(JW_COLOR_GRAY)
    ->Arg(JW_COLOR_BLACK_WHITE)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

// The text-line model's cost where it runs: against BM_CutSinglePage/1.
void BM_CutCurledPage(benchmark::State& state) { cut_single_page(state, curled_page_photo()); }
BENCHMARK(BM_CutCurledPage)->Arg(JW_COLOR_COLOUR)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_ColorConvert(benchmark::State& state) {
  IMG_PROCESS_PARAM param = param_with(int(state.range(0)));
  auto target = folder() / "converted.jpg";
  auto s = wide(page_photo()), t = wide(target);
  against_floor(state, page_photo(), {target}, [&] { return JW_ColorConvert(s.c_str(), t.c_str(), &param); });
}
BENCHMARK(BM_ColorConvert)
    ->Arg(JW_COLOR_COLOUR)
    ->Arg(JW_COLOR_SHADING)
    ->Arg(JW_COLOR_SEAL)
    ->Arg(JW_COLOR_GRAY)
    ->Arg(JW_COLOR_BLACK_WHITE)
    ->Arg(JW_COLOR_AUTO)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

void BM_UnfoldSpreadInTwoPages(benchmark::State& state) {
  IMG_PROCESS_PARAM param = param_with(JW_COLOR_COLOUR);
  std::vector<std::filesystem::path> outputs = {folder() / "bl.jpg", folder() / "br.jpg", folder() / "tl.jpg",
                                                folder() / "tr.jpg"};
  auto s = wide(spread_photo()), bl = wide(outputs[0]), br = wide(outputs[1]), tl = wide(outputs[2]),
       tr = wide(outputs[3]);
  against_floor(state, spread_photo(), outputs, [&] {
    return JW_UnfoldPage2HalfByEdge_W(s.c_str(), bl.c_str(), br.c_str(), tl.c_str(), tr.c_str(), &param);
  });
}
BENCHMARK(BM_UnfoldSpreadInTwoPages)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

cv::Mat live_frame() {
  cv::Mat frame;
  cv::resize(cv::imread(page_photo().string()), frame, kFrame, 0, 0, cv::INTER_AREA);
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
