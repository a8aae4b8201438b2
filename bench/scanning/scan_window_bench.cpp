// The scan window's own cost on the virtual camera under X11: a capture from the "GetPhoto" click
// to its result handled in the window, against the engine's grab-to-result in a bare host; and
// the UI thread's work per relayed preview frame, against one layout pass of the window.
#include <benchmark/benchmark.h>
#include <bench_support/host_window_thread.h>
#include <camvex/camvex.h>
#include <dui/paint_manager.h>
#include <dui/runtime.h>
#include <test_support/temporary_folder.h>
#include <test_support/virtual_camera_folder.h>

#include <QApplication>
#include <QTest>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "foundation/app_paths.h"
#include "foundation/conctrl_ini.h"
#include "foundation/logger.h"
#include "foundation/page_list.h"
#include "foundation/program_globals.h"
#include "foundation/program_messages.h"
#include "foundation/public_data.h"
#include "scanning/preview_camera_control.h"
#include "scanning/scan_state.h"
#include "scanning/scan_window.h"
#include "scanning/still_capture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCaptures = 12;
constexpr int kFramesPerRound = 200;
constexpr UINT kEngineProcessed = 1405;
constexpr UINT kEngineFrame = 1370;
// The compression a still capture asks the engine for.
constexpr int kCaptureCompression = 7;

double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

std::u16string wide(const fs::path& path) { return CPublicData::Utf8ToUnicode(path.string()); }

// A printed page as the camera sees it.
cv::Mat text_page() {
  cv::Mat page(1100, 850, CV_8UC3, cv::Scalar(250, 250, 250));
  for (int line = 0; line < 12; ++line) {
    cv::putText(page, "Orvex scanning benchmark page line " + std::to_string(line + 1), {60, 120 + line * 70},
                cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(20, 20, 20), 2);
  }
  return page;
}

// The Qt application on X11, made once; false without a display.
bool x11_application() {
  static const bool ready = [] {
    if (!std::getenv("DISPLAY")) return false;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "scan_window_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    dui::InstallMessageBackend();
    dui::CPaintManagerUI::SetInstance(QStringLiteral(ORVEX_PROGRAM_DIR "/"));
    return true;
  }();
  return ready;
}

class BenchScanHost : public ScanHostWindow {
 public:
  HWND HostWindowHandle() const override { return nullptr; }
  void SetCaptureWindowKind(int) override {}
  void DisableCloseButton() override {}
  void EnableCloseButton() override {}
  int CheckFileValidityWithWndMsg(const std::u16string&, const char*) override { return 0; }
  void ShowExposureOptions(HWND, dui::CControlUI*) override {}
};

// The program-wide state of a scan on the virtual camera, in a fresh folder.
struct ScanSession {
  ScanSession() {
    cv::imwrite((camera.path() / "page0.jpg").string(), text_page());
    for (const char* name : {"base", "sources", "storage", "info", "log"}) fs::create_directories(folder / name);
    CPublicData::DEVICE_PARAM device{};
    std::u16string(u"OrvexVC").copy(device.name, 49);
    std::u16string(u"5C01").copy(device.pid, 9);
    std::u16string(u"2E1A").copy(device.vid, 9);
    std::u16string(u"C0000").copy(device.ShowName, 259);
    device.Resolution = 800;
    device.autoCut = 100;
    g_vecDeviceParam = {device};
    g_devicePid = u"5C01";
    g_deviceName = u"OrvexVC";
    GrabWidth = 3264;
    GrabHeight = 2448;
    CurrentScanStyle = 2;
    CurrentColorMode = 1;
    g_nStorageQuality = 3;
    SCAN_OPTIONS = ScanOptions{};
    g_nScanMode = kScanAppend;
    g_nCustomResolution = -1;
    g_appPaths.baseFolder = wide(folder / "base");
    g_appPaths.sourcesFolder = wide(folder / "sources");
    g_appPaths.scanSaveFolder = wide(folder / "storage");
    g_appPaths.storageFolder = wide(folder / "storage");
    g_appPaths.programFolder = CPublicData::Utf8ToUnicode(ORVEX_PROGRAM_DIR "/");
    roamingAppDataFolder = wide(folder / "info");
    g_conctrlIni.Init(g_appPaths.programFolder, wide(folder / "info") + u"/", u"config.ini");
    g_logger.Close();
    g_logger.Open(((folder / "log").string() + "/").c_str());
  }
  ~ScanSession() { g_logger.Close(); }

  test_support::TemporaryFolder folder;
  test_support::VirtualCameraFolder camera{"rate 15\npage 600000\n"};
};

// The scan window full size on the screen with its camera open.
struct OpenScanWindow {
  OpenScanWindow() : window(&host) {
    if (!window.Create(nullptr, QStringLiteral("ScanPreviewWindow"), dui::WS_VISIBLE, 0)) return;
    window.ShowWindow(true, true);
    window.SetWindowPos(0, 0, 1920, 1080);
    // The camera control is made at the window's start, which also turns the capture off.
    opened = dui::WaitWhilePumping(
        [&] { return window.CameraControl() && !window.IsWaitDialogShown() && capture_enabled(); }, 30000);
  }
  ~OpenScanWindow() {
    if (window.GetHWND()) window.Close(1);
    dui::WaitWhilePumping([&] { return window.GetHWND() == nullptr; }, 10000);
  }
  bool capture_enabled() {
    dui::CControlUI* button = window.GetPaintManager().FindControl(QStringLiteral("GetPhoto"));
    return button && button->IsEnabled();
  }
  void click_capture() {
    const RECT pos = window.GetPaintManager().FindControl(QStringLiteral("GetPhoto"))->GetPos();
    QTest::mouseClick(window.GetWidget(), Qt::LeftButton, {},
                      QPoint((pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2));
  }

  BenchScanHost host;
  ScanPreviewWindow window;
  bool opened = false;
};

// The engine alone: a bare host window on its own thread drawing into memory, answering the
// engine's processed record the way the camera control does.
class BareEngineHost {
 public:
  ~BareEngineHost() {
    if (!engine_) return;
    engine_->TAVO_Deinitialize();
    CDLL_CamvexImp::Realease(engine_);
  }

  bool open(const fs::path& folder) {
    engine_ = CDLL_CamvexImp::CreateInstance();
    if (!engine_) return false;
    engine_->TAVO_SetGdiMode(1);
    engine_->TAVO_Initialize((folder / "engine.log").u16string().c_str());
    engine_->TAVO_SetHostWindow(host_.window(), 0, 0, 800, 600);
    engine_->TAVO_SetDeviceNames(g_devicePid.c_str(), nullptr);
    engine_->TAVO_SetStreamMessages(0, kEngineFrame);
    engine_->TAVO_SetProcessMessage(kEngineProcessed);
    engine_->TAVO_SetSourceFolder(g_appPaths.sourcesFolder.c_str());
    engine_->TAVO_SetResultFolder(g_appPaths.baseFolder.c_str());
    if (engine_->TAVO_OpenDevice(0, GrabWidth, GrabHeight, 0, 0) != 0) return false;
    engine_->TAVO_SetProcessType(1);
    std::unique_lock guard(lock_);
    return arrived_.wait_for(guard, std::chrono::seconds(30), [&] { return frames_ >= 3; });
  }
  // One single-page grab as the scan window asks for it, until its processed record arrives;
  // a negative time when the engine refused it or never answered.
  double grab_seconds(const std::u16string& file) {
    std::unique_lock guard(lock_);
    const int before = processed_;
    guard.unlock();
    const double start = wall_seconds();
    const int code = engine_->TAVO_GrabImage(0, file.c_str(), CPublicData::GetScanDpi(0, GrabWidth, 0),
                                             EngineColorMode(CurrentColorMode, false), 0, 0,
                                             CaptureQuality(g_nStorageQuality), kCaptureCompression, u"", nullptr);
    if (code != 0) return -1;
    guard.lock();
    if (!arrived_.wait_for(guard, std::chrono::seconds(30), [&] { return processed_ > before; })) return -1;
    return wall_seconds() - start;
  }

 private:
  LRESULT OnMessage(UINT message, WPARAM wparam) {
    if (message != kEngineProcessed && message != kEngineFrame) return 0;
    if (message == kEngineProcessed) engine_->TAVO_Free(reinterpret_cast<void*>(wparam));
    std::lock_guard guard(lock_);
    ++(message == kEngineProcessed ? processed_ : frames_);
    arrived_.notify_all();
    return 0;
  }

  CDLL_CamvexImp* engine_ = nullptr;
  std::mutex lock_;
  std::condition_variable arrived_;
  int processed_ = 0;
  int frames_ = 0;
  // Last: its thread stops before the counts go.
  bench_support::HostWindowThread host_{
      800, 600, [this](UINT message, WPARAM wparam, LPARAM) { return OnMessage(message, wparam); }};
};

// A "GetPhoto" click until the window has handled the capture's result, over the same grab
// made by a second engine on the same camera in a bare host, in turn so that both see the same
// load. The controls come back a second after each capture; that wait is not timed.
void BM_CaptureClickToResultOverEngineGrab(benchmark::State& state) {
  if (!x11_application()) return state.SkipWithError("needs an X11 display");
  ScanSession session;
  OpenScanWindow open;
  if (!open.opened) return state.SkipWithError("the scan window's camera did not open");
  BareEngineHost bare;
  if (!bare.open(session.folder.path())) return state.SkipWithError("the bare engine did not open the camera");
  std::vector<double> window_times, engine_times;
  for (auto _ : state) {
    state.PauseTiming();
    dui::WaitWhilePumping([&] { return open.capture_enabled(); }, 10000);
    const int results = open.window.Results().Counters().PageResultCount;
    state.ResumeTiming();
    const double start = wall_seconds();
    open.click_capture();
    dui::WaitWhilePumping([&] { return open.window.Results().Counters().PageResultCount > results; }, 30000);
    window_times.push_back(wall_seconds() - start);
    state.PauseTiming();
    const std::u16string file =
        wide(session.folder / "storage" / ("bare" + std::to_string(engine_times.size()) + ".jpg"));
    const double seconds = bare.grab_seconds(file);
    if (seconds < 0) return state.SkipWithError("the bare engine's grab gave no result");
    engine_times.push_back(seconds);
    state.ResumeTiming();
  }
  state.counters["engine_ms"] = median(engine_times) * 1000;
  state.counters["x_engine"] = median(window_times) / median(engine_times);
}
BENCHMARK(BM_CaptureClickToResultOverEngineGrab)->Iterations(kCaptures)->Unit(benchmark::kMillisecond)->UseRealTime();

// The UI thread's work for a preview frame the camera control relays, over one layout pass of
// the whole window.
void BM_PreviewFrameOverLayoutPass(benchmark::State& state) {
  if (!x11_application()) return state.SkipWithError("needs an X11 display");
  ScanSession session;
  OpenScanWindow open;
  if (!open.opened) return state.SkipWithError("the scan window's camera did not open");
  const HWND preview = open.window.CameraControl()->GetHWND();
  dui::CPaintManagerUI& skin = open.window.GetPaintManager();
  double frames_cpu = 0, layout_cpu = 0;
  for (auto _ : state) {
    double start = thread_cpu_seconds();
    for (int i = 0; i < kFramesPerRound; ++i) dui::SendMessage(preview, kMsgEngineFirstFrame);
    frames_cpu += thread_cpu_seconds() - start;
    state.PauseTiming();
    start = thread_cpu_seconds();
    for (int i = 0; i < kFramesPerRound; ++i) {
      skin.NeedUpdate();
      skin.UpdateLayout();
    }
    layout_cpu += thread_cpu_seconds() - start;
    state.ResumeTiming();
  }
  state.counters["layout_us"] = layout_cpu / (double(state.iterations()) * kFramesPerRound) * 1e6;
  state.counters["x_layout"] = frames_cpu / layout_cpu;
}
BENCHMARK(BM_PreviewFrameOverLayoutPass)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
