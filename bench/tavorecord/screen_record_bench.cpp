// Process CPU per captured frame while recording a changing 1920 x 1080 screen for 20 s at 15 frames
// a second without sound, against ffmpeg's x11grab with the same libx264 settings in the same run.
// Goal: the recorder's CPU per frame is at most 1.1 times ffmpeg's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "recorder.h"
#include "test_support/private_display.h"
// After the recorder: Xlib's macros would clash with it.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

// Runs the two encoders one after the other on a private X display that a background thread keeps
// redrawing. The recorder works inside this process, so its cost is the difference of two
// process-wide CPU readings, over the grabs its hook counted. ffmpeg runs as a child, so its cost
// is the usage the kernel returns when it is waited for, over the packets ffprobe finds in its
// file. This length must stay equal to ffmpeg's -t value.
constexpr auto record_time = 20s;

double cpu_seconds(const rusage& usage) {
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double process_cpu() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return cpu_seconds(usage);
}

// Moving bars over the whole screen, drawn by the X server at about 30 changes a second.
class ChangingScreen {
 public:
  ChangingScreen() : thread_([this] { run(); }) {}
  ~ChangingScreen() {
    stop_ = true;
    thread_.join();
  }

 private:
  void run() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    const Window root = DefaultRootWindow(display);
    const GC gc = XCreateGC(display, root, 0, nullptr);
    for (unsigned long step = 0; !stop_; ++step) {
      for (int bar = 0; bar < 16; ++bar) {
        XSetForeground(display, gc, (step * 0x10305 + unsigned(bar) * 0x3f1f7f) & 0xffffff);
        // Sixteen bars of 120 pixels span 1920, and each step moves them 8 to the right: bar 15 is
        // at 1800 at step 0, 1808 at step 1 and wraps to 0 at step 15.
        XFillRectangle(display, root, gc, int((step * 8 + unsigned(bar) * 120) % 1920), 0, 120, 1080);
      }
      XSync(display, False);
      std::this_thread::sleep_for(33ms);
    }
    XFreeGC(display, gc);
    XCloseDisplay(display);
  }

  // Stands before thread_, since members are initialised in order and the new thread reads this
  // flag at once.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Counts packets without decoding them; gives 0 when the pipe cannot be opened or no number is
// printed, so a caller must not divide by it unguarded.
int64_t probe_frames(const std::filesystem::path& file) {
  const std::string command =
      "ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets "
      "-of csv=p=0 '" +
      file.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return 0;
  long long frames = 0;
  if (std::fscanf(pipe, "%lld", &frames) != 1) frames = 0;
  pclose(pipe);
  return frames;
}

void BM_ScreenRecordCpuPerFrame(benchmark::State& state) {
  test_support::PrivateDisplay display;
  if (!display.is_running()) {
    state.SkipWithError("Xvfb cannot be started");
    return;
  }
  const auto folder = std::filesystem::temp_directory_path();
  const auto ours = folder / ("tavorecord_bench_" + std::to_string(getpid()) + ".mp4");
  const auto theirs = folder / ("tavorecord_bench_ffmpeg_" + std::to_string(getpid()) + ".mp4");
  // Built after the display and so destroyed before it, which ends the drawing thread and closes
  // its connection first on each way out.
  ChangingScreen screen;
  double ours_per_frame = 0;
  double theirs_per_frame = 0;
  for (auto _ : state) {
    tavorecord::CTavoRecordEx recorder;
    recorder.Initialize(nullptr);
    recorder.GetMonitorCount();
    std::atomic<int64_t> grabs{0};
    recorder.grabber().set_grab_hook([&] { ++grabs; });
    const double before = process_cpu();
    if (recorder.StartRecord(true, ours.u16string().c_str(), nullptr, nullptr) != 0) {
      state.SkipWithError("StartRecord failed");
      return;
    }
    std::this_thread::sleep_for(record_time);
    recorder.StopRecord();
    // Read after StopRecord, so start-up and finishing count as well; 3 CPU seconds over 300 grabs
    // give 0.01. The minimum of 1 prevents a division by zero.
    ours_per_frame = (process_cpu() - before) / double(std::max<int64_t>(grabs.load(), 1));

    const std::string size = "1920x1080";
    const char* x_display = std::getenv("DISPLAY");
    const pid_t child = fork();
    if (child == 0) {
      execlp("ffmpeg", "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "x11grab", "-framerate", "15", "-video_size",
             size.c_str(), "-t", "20", "-i", x_display, "-c:v", "libx264", "-preset", "ultrafast", "-tune",
             "zerolatency", "-crf", "30", "-profile:v", "high", "-level", "40", "-g", "15", "-keyint_min", "15", "-bf",
             "0", "-qmin", "10", "-qmax", "51", "-pix_fmt", "yuv420p", theirs.c_str(), static_cast<char*>(nullptr));
      // Reached only if execlp fails; _exit ends the forked copy without running the parent's exit
      // handlers or flushing its buffered output a second time.
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    theirs_per_frame = cpu_seconds(usage) / double(std::max<int64_t>(probe_frames(theirs), 1));
  }
  std::filesystem::remove(ours);
  std::filesystem::remove(theirs);
  state.counters["recorder_cpu_ms_per_frame"] = ours_per_frame * 1000;
  state.counters["ffmpeg_cpu_ms_per_frame"] = theirs_per_frame * 1000;
  state.counters["ratio"] = theirs_per_frame > 0 ? ours_per_frame / theirs_per_frame : 0;
}

BENCHMARK(BM_ScreenRecordCpuPerFrame)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
