// From exec to the start-up splash on the screen, against a minimal Qt program showing one
// frameless window, each timed in turn in the same run. Needs an X display (Xvfb will do):
// the time ends when the program maps its first top-level window.
#include <benchmark/benchmark.h>

#include <win/process.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Milliseconds from the start of program until a new top-level window is mapped; -1 on timeout.
double MsUntilMapped(Display* display, const fs::path& program) {
  XSync(display, True);  // forget earlier events
  const auto start = std::chrono::steady_clock::now();
  win::Process process = win::Process::start(program, {});
  if (!process.is_started()) return -1;
  double elapsed = -1;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
    if (XPending(display) == 0) {
      usleep(200);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && !event.xmap.override_redirect) {
      elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      break;
    }
  }
  process.terminate();
  return elapsed;
}

void BM_ExecToSplash(benchmark::State& state) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    state.SkipWithError("no X display: run under xvfb-run");
    return;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  // A private home with the demo camera, so the program goes straight to its splash.
  const fs::path home = fs::temp_directory_path() / ("orvex-startup-bench-" + std::to_string(::getpid()));
  fs::create_directories(home / "runtime");
  fs::permissions(home / "runtime", fs::perms::owner_all);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  setenv("ORVEX_VIRTUAL_CAMERA", ORVEX_DEMO_CAMERA, 1);
  // The time ends when an X11 window maps: on the offscreen platform the tests' environment names,
  // neither program shows one.
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  const fs::path orvex = fs::path(ORVEX_PROGRAM_DIR) / "TavoOrvex";

  double orvexTotal = 0, minimalTotal = 0;
  for (auto _ : state) {
    const double minimal = MsUntilMapped(display, MINIMAL_WINDOW_PROGRAM);
    const double splash = MsUntilMapped(display, orvex);
    if (minimal < 0 || splash < 0) {
      state.SkipWithError("a program showed no window within 30 s");
      break;
    }
    minimalTotal += minimal;
    orvexTotal += splash;
    state.SetIterationTime(splash / 1000.0);
  }
  const double runs = static_cast<double>(state.iterations());
  if (runs > 0) {
    state.counters["splash_ms"] = orvexTotal / runs;
    state.counters["minimal_ms"] = minimalTotal / runs;
    state.counters["ratio"] = orvexTotal / minimalTotal;
  }
  XCloseDisplay(display);
  fs::remove_all(home);
}
BENCHMARK(BM_ExecToSplash)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
