// The camera host control's open, from its 1410 to the first frame shown and to the first frame
// handled (scan controls enabled, firmware read), against the engine's own open-to-first-frame on the same virtual camera, in turn
// in one run. Runs on X11 (Xvfb): the engine draws into the preview's own window.
#include "qt_application.h"
#include <benchmark/benchmark.h>
#include <dui/dui.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/app_paths.h"
#include "foundation/program_globals.h"
#include "foundation/program_messages.h"
#include "foundation/public_data.h"
#include "scan_window_stand_in.h"
#include "scanning/scan_state.h"
#include "support/bench_timing.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 3264;
constexpr int kHeight = 2448;
constexpr int kTimeoutMs = 20000;

// Handles events until done holds; false after the time-out.
template <typename Done>
bool PumpUntil(Done done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > kTimeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

std::u16string Wide(const fs::path& path) { return CPublicData::Utf8ToUnicode(path.string()); }

// The virtual camera sending as fast as it is read, its device-table entry and working folders.
struct CameraSetting {
  CameraSetting() : folder(fs::temp_directory_path() / ("scanning-bench-" + std::to_string(::getpid()))) {
    for (const char* sub : {"camera", "base", "sources", "scans", "info"}) fs::create_directories(folder / sub);
    std::ofstream(folder / "camera" / "camera.txt") << "rate 0\nmjpg 3264x2448 2592x1944\n";
    ::setenv("ORVEX_VIRTUAL_CAMERA", (folder / "camera").c_str(), 1);
    CPublicData::DEVICE_PARAM device{};
    std::u16string(u"OrvexVC").copy(device.name, 49);
    std::u16string(u"5C01").copy(device.pid, 9);
    device.Resolution = 800;
    device.autoCut = 100;
    g_vecDeviceParam = {device};
    g_devicePid = u"5C01";
    g_deviceName = u"OrvexVC";
    g_appPaths.baseFolder = Wide(folder / "base");
    g_appPaths.sourcesFolder = Wide(folder / "sources");
    g_appPaths.scanSaveFolder = Wide(folder / "scans");
    roamingAppDataFolder = Wide(folder / "info");
    CurrentScanStyle = 2;
  }
  ~CameraSetting() {
    ::unsetenv("ORVEX_VIRTUAL_CAMERA");
    std::error_code error;
    fs::remove_all(folder, error);
  }
  fs::path folder;
};

// The engine alone, drawing into a plain window of the preview's size that counts its frames.
class EngineAlone : public dui::CWindowWnd {
 public:
  explicit EngineAlone(const std::u16string& logFile) : m_engine(CDLL_CamvexImp::CreateInstance()) {
    Create(nullptr, QStringLiteral("EngineAlone"), dui::WS_POPUP, 0, 0, 40, 1000, 760);
    BecomeRenderSurface();
    ShowWindow(true, false);
    m_engine->TAVO_SetGdiMode(1);
    m_engine->TAVO_Initialize(logFile.c_str());
    m_engine->TAVO_SetHostWindow(GetHWND(), 0, 0, 1000, 760);
    m_engine->TAVO_SetDeviceNames(u"5C01", u"");
    m_engine->TAVO_SetStreamMessages(kMsgEngineAudio, kMsgEngineFirstFrame);
  }
  ~EngineAlone() override {
    m_engine->TAVO_Deinitialize();
    CDLL_CamvexImp::Realease(m_engine);
  }
  bool OpenToFirstFrame() {
    const int before = m_frames;
    if (m_engine->TAVO_OpenDevice(0, kWidth, kHeight, 50, 50) != 0) return false;
    return PumpUntil([&] { return m_frames > before; });
  }
  void Close() { m_engine->TAVO_CloseDevice(0); }

 protected:
  QString GetWindowClassName() const override { return QStringLiteral("EngineAlone"); }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg == kMsgEngineFirstFrame) {
      ++m_frames;
      return 0;
    }
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }

 private:
  CDLL_CamvexImp* m_engine;
  int m_frames = 0;
};

// Notes when the first frame after an open reaches the scan window (the wait popup closes); the
// rest of its handling reads the firmware version, which waits 50 ms for the camera.
struct TimedScanWindow : scanning_test::ScanWindowStandIn {
  void CloseWaitDialog() override {
    ScanWindowStandIn::CloseWaitDialog();
    if (!shown) shown = std::chrono::steady_clock::now();
  }
  std::optional<std::chrono::steady_clock::time_point> shown;
};

// Closing the camera is outside both timings: its length varies with the engine's threads.
// x_engine: to the first frame handled; x_engine_shown: to the first frame shown.
void BM_CameraHostOpenOverEngineOpen(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) return state.SkipWithError("needs an X display (xvfb-run)");
  // The engine draws into an X11 window: the offscreen platform the tests' environment names gives
  // it none, and no frame arrives.
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  EnsureQtApplication();
  CameraSetting setting;
  ScanCaptureCounters counters;
  TimedScanWindow window;
  if (!window.Open(0, 0, 1000, 800)) return state.SkipWithError("the scan window did not open");
  PreviewCameraControl* control = window.Attach(&counters, {});
  EngineAlone engine(Wide(setting.folder / "info" / "engine.log"));
  std::vector<double> hostTimes, shownTimes, engineTimes;
  for (auto _ : state) {
    const int before = window.Count("EnableRadioBtn(1)");
    bool hostOpened = false;
    window.shown.reset();
    const auto start = std::chrono::steady_clock::now();
    hostTimes.push_back(bench_timing::seconds_of([&] {
      control->SendMessage(kMsgReopenDevice);
      hostOpened = PumpUntil([&] { return window.Count("EnableRadioBtn(1)") > before; });
    }));
    if (window.shown) shownTimes.push_back(std::chrono::duration<double>(*window.shown - start).count());
    state.PauseTiming();
    control->CloseCamera();
    bool engineOpened = false;
    engineTimes.push_back(bench_timing::seconds_of([&] { engineOpened = engine.OpenToFirstFrame(); }));
    engine.Close();
    state.ResumeTiming();
    if (!hostOpened) return state.SkipWithError("the camera host's open did not reach its first frame");
    if (!engineOpened) return state.SkipWithError("the engine's open did not reach its first frame");
  }
  state.counters["engine_ms"] = bench_timing::median(engineTimes) * 1000;
  if (!shownTimes.empty())
    state.counters["x_engine_shown"] = bench_timing::median(shownTimes) / bench_timing::median(engineTimes);
  state.counters["x_engine"] = bench_timing::median(hostTimes) / bench_timing::median(engineTimes);
}
BENCHMARK(BM_CameraHostOpenOverEngineOpen)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
