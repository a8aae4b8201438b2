// Frames per second of both renderers: a 3264 x 2448 BGR frame into a 1280 x 960 window with two text
// lines and a page outline. The raster renderer runs on one core; OpenGL is whatever the display offers
// (Mesa's software renderer under Xvfb).
#include <benchmark/benchmark.h>
#include <tgl/memory_surface.h>
#include <tgl/tgl.h>
// After the benchmark headers: Xlib's macros would clash with them.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int kFrameWidth = 3264;
constexpr int kFrameHeight = 2448;
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 960;

struct Scene {
  std::vector<uint8_t> rows;
  TGL_IMAGE frame{};
  TGL_TEXT caption{};
  TGL_TEXT stamp{};
  TGL_OUTLINE page{0, 0.12f, 0.1f, 0.88f, 0.14f, 0.9f, 0.92f, 0.1f, 0.9f};

  Scene() : rows(std::size_t((kFrameWidth * 3 + 3) / 4 * 4) * kFrameHeight) {
    const int stride = (kFrameWidth * 3 + 3) / 4 * 4;
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth * 3; ++x) rows[std::size_t(y) * stride + x] = uint8_t((x / 3 + y) * (x % 3 + 1));
    }
    frame = {0, int(rows.size()), 24, kFrameWidth, kFrameHeight, 3, rows.data()};
    TGL_Text_Add(&caption, 0, 40, u"第 12 页 Page 12", 0, 0, 0, 255, 255, 255, 230);
    TGL_Text_Add(&stamp, 3, 24, u"录像 REC", 1, 0, 0, 255, 64, 64, 255);
    TGL_Text_UpdateTimestamp(&stamp);
  }
};

// A mapped X11 window of the benchmark's size, or nothing when there is no display.
struct X11Window {
  Display* display = nullptr;
  Window window = 0;
  X11Window() {
    if (std::getenv("DISPLAY") == nullptr) return;
    // A server whose last client just left resets itself and refuses connections for a moment.
    for (int attempt = 0; attempt < 50 && display == nullptr; ++attempt) {
      display = XOpenDisplay(nullptr);
      if (display == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (display == nullptr) return;
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWindowWidth, kWindowHeight, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
  }
  ~X11Window() {
    if (display == nullptr) return;
    XDestroyWindow(display, window);
    XCloseDisplay(display);
  }
  HWND handle() const { return reinterpret_cast<HWND>(uintptr_t(window)); }
};

void report_fps(benchmark::State& state) {
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void render_raster(benchmark::State& state, HWND window) {
  Scene scene;
  GDI_HANDLE gdi = GDI_Create();
  if (GDI_Startup(gdi, kWindowWidth, kWindowHeight, window) != 0) {
    state.SkipWithError("raster start-up failed");
    GDI_Delete(gdi);
    return;
  }
  for (auto _ : state) {
    const int code = GDI_Render(gdi, &scene.caption, &scene.stamp, 0, 0, 1, &scene.page, 2, 0, 100, &scene.frame);
    if (code != 0) state.SkipWithError("render failed");
  }
  report_fps(state);
  GDI_Cleanup(gdi);
  GDI_Delete(gdi);
}

void BM_RasterIntoMemoryWindow(benchmark::State& state) {
  tgl::MemorySurface surface(kWindowWidth, kWindowHeight);
  render_raster(state, surface.window());
}
BENCHMARK(BM_RasterIntoMemoryWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RasterIntoX11Window(benchmark::State& state) {
  X11Window window;
  if (window.display == nullptr) {
    state.SkipWithError("no X display");
    return;
  }
  render_raster(state, window.handle());
}
BENCHMARK(BM_RasterIntoX11Window)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenGlIntoX11Window(benchmark::State& state) {
  X11Window window;
  if (window.display == nullptr) {
    state.SkipWithError("no X display");
    return;
  }
  Scene scene;
  TGL_HANDLE gl = TGL_Create();
  if (TGL_Startup(gl, 1, kFrameWidth, kFrameHeight, window.handle()) != 0) {
    state.SkipWithError("OpenGL start-up failed");
    TGL_Delete(gl);
    return;
  }
  for (auto _ : state) {
    const int code = TGL_Render(gl, &scene.caption, &scene.stamp, 0, 0, 1, &scene.page, 2, 0, 100, &scene.frame);
    if (code != 0) state.SkipWithError("render failed");
  }
  report_fps(state);
  TGL_Cleanup(gl);
  TGL_Delete(gl);
}
BENCHMARK(BM_OpenGlIntoX11Window)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
