// Frame delivery of the virtual camera at 3264 x 2448 MJPG through the frame callback, against the
// JPEG decode every caller does with each frame.
#include <tdl/tdl.h>

#include <benchmark/benchmark.h>
#include <test_support/files.h>
#include <test_support/virtual_camera_folder.h>
#include <turbojpeg.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 3264;
constexpr int kHeight = 2448;

// A page photo stand-in with detail in it, so the frame compresses like a real one.
std::string page_jpeg() {
  std::vector<unsigned char> rgb(size_t(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      unsigned char* pixel = &rgb[(size_t(y) * kWidth + x) * 3];
      bool ink = (y / 24) % 2 == 0 && (x * 7 + y * 3) % 11 < 4;
      pixel[0] = pixel[1] = pixel[2] = ink ? 40 : static_cast<unsigned char>(230 + (x ^ y) % 20);
    }
  tjhandle encoder = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long length = 0;
  tjCompress2(encoder, rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &jpeg, &length, TJSAMP_420, 90, 0);
  std::string bytes(reinterpret_cast<const char*>(jpeg), length);
  tjFree(jpeg);
  tjDestroy(encoder);
  return bytes;
}

struct Counter {
  std::mutex mutex;
  std::condition_variable arrived;
  int64_t frames = 0;
  int64_t bytes = 0;
};

void count_frame(int, int, int, int64_t, const uint8_t* data, int length, void* user) {
  auto* counter = static_cast<Counter*>(user);
  benchmark::DoNotOptimize(data[length - 1]);
  std::lock_guard lock(counter->mutex);
  ++counter->frames;
  counter->bytes += length;
  counter->arrived.notify_all();
}

// Frames per second the library hands to a callback that only counts them, and the process CPU
// spent per frame (the capture thread included).
void BM_DeliveryThroughCallback(benchmark::State& state) {
  test_support::VirtualCameraFolder camera("rate 0\nmjpg 3264x2448\ncurrent MJPG 3264x2448\n");
  test_support::write_file(camera.path() / "page.jpg", page_jpeg());
  CTDL* handle = TDL_Create();
  TDL_Startup(handle, nullptr);
  Counter counter;
  TDL_FORMAT format{0, kWidth, kHeight, 0};
  if (TDL_OpenDeviceEx(handle, nullptr, 0, u"VID_2E1A&PID_5C01", &format, count_frame, nullptr, &counter) != 0 ||
      TDL_StartPreview(handle) != 0) {
    state.SkipWithError("the virtual camera did not open");
    return;
  }
  constexpr int64_t kFramesPerIteration = 200;
  int64_t start = 0;
  {
    std::unique_lock lock(counter.mutex);
    counter.arrived.wait(lock, [&] { return counter.frames > 0; });
    start = counter.frames;
  }
  int64_t target = start;
  for (auto _ : state) {
    target += kFramesPerIteration;
    std::unique_lock lock(counter.mutex);
    counter.arrived.wait(lock, [&] { return counter.frames >= target; });
  }
  TDL_StopPreview(handle);
  TDL_CloseDevice(handle);
  TDL_Cleanup(handle);
  TDL_Delete(handle);
  state.SetItemsProcessed(target - start);
  state.counters["frame_bytes"] = double(counter.bytes) / double(counter.frames);
}
BENCHMARK(BM_DeliveryThroughCallback)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// What the caller spends on each of those frames: one decode to BGR.
void BM_CallerDecode(benchmark::State& state) {
  std::string frame = page_jpeg();
  std::vector<unsigned char> bgr(size_t(kWidth) * kHeight * 3);
  tjhandle decoder = tjInitDecompress();
  for (auto _ : state) {
    tjDecompress2(decoder, reinterpret_cast<const unsigned char*>(frame.data()), (unsigned long)frame.size(),
                  bgr.data(), kWidth, 0, kHeight, TJPF_BGR, TJFLAG_FASTDCT);
    benchmark::DoNotOptimize(bgr.data());
  }
  tjDestroy(decoder);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CallerDecode)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
