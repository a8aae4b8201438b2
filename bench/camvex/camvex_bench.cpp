// The engine's own cost on the live path and on captures, each against the floor of what any
// caller would spend on the same frame, measured in turn in the same run.
#include <benchmark/benchmark.h>
#include <bench_support/host_window_thread.h>
#include <bench_support/page_frames.h>
#include <camvex/image_process_client.h>
#include <tgl/memory_surface.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include <win/folders.h>
#include <win/messages.h>
#include <win/named_lock.h>
#include <win/native_surface.h>
#include <win/process.h>

#include "engine.h"

namespace {

namespace fs = std::filesystem;

// Runs the capture engine on a virtual camera and divides its cost by that of doing the bare work
// on the same picture. OpenEngine writes the camera's files, opens the engine and sends its
// messages to a BenchHost, whose counters tell the benchmarks when a frame, a saved image or a
// processed record has arrived. The live benchmark compares CPU time, the two capture benchmarks
// compare elapsed time. Both sides run inside the same iteration, so the result to read is the
// ratio counter and not the reported time.
constexpr int kWidth = 3264;
constexpr int kHeight = 2448;
constexpr UINT kFrame = 1370, kProcess = 1405, kImage = 1407;

// Sums the CPU time of all threads in the process, which is how work on the engine's own threads
// gets counted.
double process_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The floors run on the benchmark's thread, while the camera keeps offering frames on its own.
double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The steady clock never jumps with the system time; its starting point is arbitrary, so only
// differences mean something.
double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The camera's page as a JPEG of the camera size, and its decoded BGR rows.
struct CameraPage {
  CameraPage() {
    const auto frames = bench_support::page_frames(kWidth, kHeight, 1);
    TIL_HANDLE image = TIL_Create();
    TIL_Startup(image);
    unsigned char* jpeg_bytes = nullptr;
    int length = 0;
    TIL_DIB_To_JPEG(image, TIL_DIB_BGR, kWidth, kHeight, frames[0].data(), 90, 96, 96, &jpeg_bytes, &length);
    // The encoder hands back its own buffer, so the bytes are copied into the vector before
    // TUL_Free releases it.
    jpeg.assign(jpeg_bytes, jpeg_bytes + length);
    TUL_Free(jpeg_bytes);
    TIL_Cleanup(image);
    TIL_Delete(image);
  }
  std::vector<uint8_t> jpeg;
};

// Encoded once on the first call; the camera file and the decode floors then use the very same
// bytes.
const CameraPage& camera_page() {
  static const CameraPage page;
  return page;
}

// A host window on its own thread, drawn into a memory surface; it counts messages and
// hands blocks back the way the scan window does.
class BenchHost {
 public:
  // The handler runs on the window's thread. host_ is initialised after the lock and the counters,
  // so a message that arrives at once finds them ready. The engine is held by reference and has to
  // outlive the host.
  explicit BenchHost(camvex::CDLL_Camvex& engine)
      : engine_(engine), host_(800, 600, [this](UINT message, WPARAM wparam, LPARAM lparam) {
          // The block arrives in lparam for kImage but in wparam for kProcess. It is released
          // here, before the count goes up, so a benchmark that wakes has no block left to free.
          if (message == kImage) engine_.TAVO_Free(reinterpret_cast<void*>(lparam));
          if (message == kProcess) engine_.TAVO_Free(reinterpret_cast<void*>(wparam));
          std::lock_guard guard(lock_);
          ++counts_[message];
          arrived_.notify_all();
          return LRESULT{0};
        }) {}
  HWND window() const { return host_.window(); }
  int presented() const { return host_.presented(); }
  int count(UINT message) {
    std::lock_guard guard(lock_);
    return counts_[message];
  }
  // Waits for a total since the host was made, not for new messages, so callers add to an earlier
  // count. There is no timeout: a message that never comes blocks the benchmark.
  void wait_for(UINT message, int count) {
    std::unique_lock guard(lock_);
    arrived_.wait(guard, [&] { return counts_[message] >= count; });
  }

 private:
  camvex::CDLL_Camvex& engine_;
  std::mutex lock_;
  std::condition_variable arrived_;
  std::map<UINT, int> counts_;
  // Last: its thread stops before the counts go.
  bench_support::HostWindowThread host_;
};

// The virtual camera at the benchmark's size, and an engine open on it.
struct OpenEngine {
  OpenEngine() : folder(fs::temp_directory_path() / ("camvex-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(folder / "source");
    fs::create_directories(folder / "result");
    // The size is spelled out in the text and has to match kWidth and kHeight, which are passed to
    // TAVO_OpenDevice. The temporary stream closes at the end of the statement, so the file is
    // complete before the engine starts.
    std::ofstream(folder / "camera.txt") << "rate 0\nmjpg 3264x2448\ncurrent MJPG 3264x2448\n";
    const auto& jpeg = camera_page().jpeg;
    std::ofstream(folder / "page.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    ::setenv("ORVEX_VIRTUAL_CAMERA", folder.c_str(), 1);
    engine.TAVO_SetGdiMode(1);
    engine.TAVO_Initialize((folder / "camvex.log").u16string().c_str());
    engine.TAVO_SetHostWindow(host.window(), 0, 0, 800, 600);
    engine.TAVO_SetDeviceNames(u"VID_2E1A&PID_5C01", nullptr);
    // Messages and folders are set before the device opens, so the first frames are already
    // announced to the host.
    engine.TAVO_SetStreamMessages(1404, kFrame);
    engine.TAVO_SetProcessMessage(kProcess);
    engine.TAVO_SetImageMessage(kImage);
    engine.TAVO_SetSourceFolder((folder / "source").u16string().c_str());
    engine.TAVO_SetResultFolder((folder / "result").u16string().c_str());
    opened = engine.TAVO_OpenDevice(0, kWidth, kHeight, 0, 0) == 0;
    // Three frames mean that the stream is running, which keeps the start-up cost out of the first
    // measurement.
    if (opened) host.wait_for(kFrame, 3);
  }
  ~OpenEngine() {
    // The engine shuts down while the host window still exists and before the camera's folder is
    // removed. The members then go in reverse order, the host before the engine it refers to.
    engine.TAVO_Deinitialize();
    ::unsetenv("ORVEX_VIRTUAL_CAMERA");
    fs::remove_all(folder);
  }
  fs::path folder;
  camvex::CDLL_Camvex engine;
  // Declared after the engine because it takes a reference to it and may still call TAVO_Free
  // until its thread ends.
  BenchHost host{engine};
  bool opened = false;
};

// Engine CPU per kept frame without the drawing, over decoding the same frames.
void BM_LiveFrameOverDecode(benchmark::State& state) {
  OpenEngine open;
  if (!open.opened) return state.SkipWithError("the virtual camera did not open");
  const auto& jpeg = camera_page().jpeg;
  TIL_HANDLE image = TIL_Create();
  TIL_Startup(image);
  GDI_HANDLE renderer = GDI_Create();
  tgl::MemorySurface surface(800, 600);
  GDI_Startup(renderer, kWidth, kHeight, surface.window());
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  TIL_JPEG_To_DIB(image, jpeg.data(), int(jpeg.size()), TIL_DIB_BGR, &width, &height, &pixels);
  // Rows are padded to a multiple of four bytes. At 3264 pixels, (78336 + 31) / 32 x 4 gives 9792
  // bytes, exactly three per pixel; a width of 3 would give 12 instead of 9.
  TGL_IMAGE frame{0, ((width * 24 + 31) / 32) * 4 * height, 0, width, height, 3, pixels};
  constexpr int kFrames = 20;
  double engine_total = 0, floor_total = 0;
  for (auto _ : state) {
    const int frames_before = open.host.count(kFrame), drawn_before = open.host.presented();
    const double cpu_before = process_cpu_seconds();
    open.host.wait_for(kFrame, frames_before + kFrames);
    const double engine_cpu = process_cpu_seconds() - cpu_before;
    // Counted again after the CPU reading, because more than the 20 awaited frames may have
    // arrived; the cost is divided by the real number.
    const int frames = open.host.count(kFrame) - frames_before;
    const int drawn = open.host.presented() - drawn_before;
    // Paused once the engine's figures are taken, so the preview does not compete with the floors
    // measured next.
    open.engine.TAVO_PausePreview(true);
    double start = thread_cpu_seconds();
    // Repeats as many draws as the host saw, with a frame decoded beforehand, to learn how much of
    // the engine's CPU time went into drawing.
    for (int i = 0; i < drawn; ++i) GDI_Render(renderer, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 100, &frame);
    const double render_cpu = thread_cpu_seconds() - start;
    start = thread_cpu_seconds();
    for (int i = 0; i < frames; ++i) {
      unsigned char* decoded = nullptr;
      int w = 0, h = 0;
      TIL_JPEG_To_DIB(image, jpeg.data(), int(jpeg.size()), TIL_DIB_BGR, &w, &h, &decoded);
      TUL_Free(decoded);
    }
    const double decode_cpu = thread_cpu_seconds() - start;
    open.engine.TAVO_PausePreview(false);
    // Drawing is taken off first. With 2.0 s of engine CPU, 0.4 s of drawing and 20 frames this
    // adds 0.08 s per frame.
    engine_total += (engine_cpu - render_cpu) / frames;
    floor_total += decode_cpu / frames;
  }
  // The frame averages are summed over the iterations before dividing, so one noisy iteration
  // weighs less than it would in an average of ratios.
  state.counters["ratio"] = engine_total / floor_total;
  TUL_Free(pixels);
  GDI_Cleanup(renderer);
  GDI_Delete(renderer);
  TIL_Cleanup(image);
  TIL_Delete(image);
}
BENCHMARK(BM_LiveFrameOverDecode)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A capture's wait until its source is saved, over converting and saving the same frame.
void BM_GrabOverSave(benchmark::State& state) {
  OpenEngine open;
  if (!open.opened) return state.SkipWithError("the virtual camera did not open");
  open.engine.TAVO_SetProcessType(2);
  const auto& jpeg = camera_page().jpeg;
  TIL_HANDLE image = TIL_Create();
  TIL_Startup(image);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  TIL_JPEG_To_DIB(image, jpeg.data(), int(jpeg.size()), TIL_DIB_BGR, &width, &height, &pixels);
  const std::u16string floor_file = (open.folder / "floor.jpg").u16string();
  const std::u16string target = (open.folder / "grab.jpg").u16string();
  double grab_total = 0, floor_total = 0;
  for (auto _ : state) {
    // Read before the grab: if the message came before the count was taken, the wait would expect
    // one more and never end.
    const int before = open.host.count(kImage);
    // Elapsed time is used because the capture is finished on other threads while this one sleeps
    // in wait_for.
    double start = wall_seconds();
    open.engine.TAVO_GrabImage(0, target.c_str(), 300, 0, 0, 0, 90, 1, nullptr, nullptr);
    open.host.wait_for(kImage, before + 1);
    grab_total += wall_seconds() - start;
    start = wall_seconds();
    // The floor starts from pixels decoded before the loop, so it holds the channel swap, the
    // encoding and the write, but no decoding.
    unsigned char* rgb = nullptr;
    TIL_BGR_To_RGB(image, width, height, pixels, &rgb);
    TIL_DIB_To_JPEG_EX(image, TIL_DIB_RGB, width, height, rgb, floor_file.c_str(), 85, 300, 300);
    TUL_Free(rgb);
    floor_total += wall_seconds() - start;
  }
  state.counters["ratio"] = grab_total / floor_total;
  TUL_Free(pixels);
  TIL_Cleanup(image);
  TIL_Delete(image);
}
BENCHMARK(BM_GrabOverSave)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// A single-page capture until its processed record arrives, through the server (argument 1)
// or redone in process when the pipe fails (argument 0), over saving the source and cutting
// it in process.
void BM_GrabToProcessedOverCut(benchmark::State& state) {
  const bool through_server = state.range(0) == 1;
  const fs::path runtime = fs::temp_directory_path() / ("camvex-bench-run-" + std::to_string(::getpid()));
  fs::create_directories(runtime / "data" / "OrvexInfo" / "QJ_log");
  // The process's own runtime folder comes back afterwards, for the benchmarks run after this one.
  const std::string own_runtime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (runtime / "data").c_str(), 1);
  win::Process server;
  if (through_server) {
    server = win::Process::start(win::program_folder().parent_path() / "bin" / "TavoScanImgPro_ORVEX01", {});
    // Starting the process does not mean it is ready, so its named lock is polled: at most 400 x
    // 25 ms, which is 10 seconds.
    for (int i = 0; i < 400 && !win::NamedLock::is_held_elsewhere("MUTEX_TAVO_ORVEX_IMG_PROCESS_01"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  {
    // The inner block closes the engine before the server is stopped and the runtime folder
    // deleted.
    OpenEngine open;
    if (!open.opened) return state.SkipWithError("the virtual camera did not open");
    open.engine.TAVO_SetProcessType(1);
    const auto& jpeg = camera_page().jpeg;
    TIL_HANDLE image = TIL_Create();
    TIL_Startup(image);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    TIL_JPEG_To_DIB(image, jpeg.data(), int(jpeg.size()), TIL_DIB_BGR, &width, &height, &pixels);
    const std::u16string floor_source = (open.folder / "floor.jpg").u16string();
    const std::u16string floor_base = (open.folder / "floor_base.jpg").u16string();
    const std::u16string floor_target = (open.folder / "floor_target.jpg").u16string();
    const std::u16string target = (open.folder / "grab.jpg").u16string();
    IMG_PROCESS_PARAM param{};
    param.quality = 90;
    param.mode = 2;
    param.isRotateByOri = 1;
    param.isRepairBlackEdge = 1;
    double grab_total = 0, floor_total = 0;
    for (auto _ : state) {
      const int before = open.host.count(kProcess);
      double start = wall_seconds();
      open.engine.TAVO_GrabImage(0, target.c_str(), 300, 0, 0, 0, 90, 1, nullptr, nullptr);
      // Waits for kProcess, not for kImage as BM_GrabOverSave does, so the processing after the
      // save is part of the measured time.
      open.host.wait_for(kProcess, before + 1);
      grab_total += wall_seconds() - start;
      start = wall_seconds();
      unsigned char* rgb = nullptr;
      TIL_BGR_To_RGB(image, width, height, pixels, &rgb);
      TIL_DIB_To_JPEG_EX(image, TIL_DIB_RGB, width, height, rgb, floor_source.c_str(), 85, 300, 300);
      TUL_Free(rgb);
      PageCorners corners{};
      // Reads the source file written just above, so the floor includes the save and the cut one
      // after the other, in this process.
      JW_CutSinglePageWithBase(floor_source.c_str(), floor_base.c_str(), floor_target.c_str(), &param, &corners);
      floor_total += wall_seconds() - start;
    }
    state.counters["ratio"] = grab_total / floor_total;
    TUL_Free(pixels);
    TIL_Cleanup(image);
    TIL_Delete(image);
  }
  // The server is asked to stop first and terminated only if it is still running afterwards; the
  // folder is removed last, when it is no longer needed.
  if (through_server) StopImageProcessServer(1);
  if (server.is_running()) server.terminate();
  if (own_runtime.empty())
    ::unsetenv("XDG_RUNTIME_DIR");
  else
    ::setenv("XDG_RUNTIME_DIR", own_runtime.c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");
  fs::remove_all(runtime);
}
// The argument becomes state.range(0). The two cases get separate results, the server case first.
BENCHMARK(BM_GrabToProcessedOverCut)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
