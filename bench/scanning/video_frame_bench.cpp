// The live-video window per live frame: the UI thread's handling of the grabber's frame message
// (the window's steps and the grabber's decoding, composing and presenting) against the grabber's own
// OnFramePacket, on alternate frames of the same stream from the virtual camera, in one run.
#include "qt_application.h"
#include <benchmark/benchmark.h>

#include "support/bench_timing.h"

#include <QApplication>
#include <QWidget>

#include <dui/paint_manager.h>
#include <dui/runtime.h>
#include <movanx/movanx.h>
#include <tgl/memory_surface.h>
#include <win/native_surface.h>

#include "foundation/app_paths.h"
#include "foundation/conctrl_ini.h"
#include "foundation/program_globals.h"
#include "foundation/video_window_owner.h"
#include "scanning/video_preview_control.h"
#include "scanning/video_window.h"
#include "scanning/video_window_camera.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

using bench_timing::median;
using bench_timing::seconds_of;

// A virtual camera sending a drawn page as 1920 x 1080 MJPG, and the settings of a folder of its own.
class CameraFolder {
 public:
  CameraFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex_video_bench_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
    std::ofstream(folder_ / "camera.txt") << "mjpg 1920x1080\ncurrent MJPG 1920x1080\nrate 30\n";
    ::setenv("ORVEX_VIRTUAL_CAMERA", folder_.c_str(), 1);
    CPublicData::DEVICE_PARAM device{};
    std::u16string(u"OrvexVC").copy(device.name, 49);
    std::u16string(u"5C01").copy(device.pid, 9);
    std::u16string(u"2E1A").copy(device.vid, 9);
    device.VideoWidth = 1920;
    device.VideoHeight = 1080;
    g_vecDeviceParam = {device};
    g_devicePid = u"5C01";
    g_appPaths.scanSaveFolder = folder_.u16string();
    g_conctrlIni.Init(folder_.u16string() + u"/none/", folder_.u16string() + u"/", u"config.ini");
  }
  ~CameraFolder() {
    ::unsetenv("ORVEX_VIRTUAL_CAMERA");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::filesystem::path folder_;
};

class NoOwner : public IVideoWindowOwner {
 public:
  HWND GetOwnerWindow() override { return nullptr; }
  bool IsVideoPlaying() override { return false; }
  void StopVideoPlayback() override {}
  void ImportToPageList(std::vector<std::u16string>) override {}
};

// Frames go in turn through the window's handling and straight to the grabber, once both are warm.
class TimedWindow : public CVideoDisplayWindow {
 public:
  using CVideoDisplayWindow::CVideoDisplayWindow;

  bool measuring = false;
  std::vector<double> windowTimes;
  std::vector<double> grabberTimes;

  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg != kFrame || !measuring) return CVideoDisplayWindow::HandleMessage(uMsg, wParam, lParam);
    if (windowTimes.size() <= grabberTimes.size()) {
      windowTimes.push_back(seconds_of([&] { CVideoDisplayWindow::HandleMessage(uMsg, wParam, lParam); }));
    } else {
      auto* packet = reinterpret_cast<GRABBER_FRAME_PACKET*>(wParam);
      grabberTimes.push_back(
          seconds_of([&] { CTavoCammerGrabberImp::CreateSelfInstance()->OnFramePacket(packet, nullptr); }));
    }
    return 0;
  }
};

void BM_LiveVideoFrame(benchmark::State& state) {
  EnsureQtApplication("offscreen", ORVEX_PROGRAM_DIR "/");
  const CameraFolder camera;
  NoOwner owner;
  TimedWindow window(owner, DefaultVideoCameraCommands());
  if (!window.Create(nullptr, QStringLiteral("VideoTabFrame"), 0x10CF0000, 0x100)) {
    state.SkipWithError("the window cannot be made");
    return;
  }
  window.ShowWindow(true, false);
  // The grabber presents into memory, so that the run needs no display; the camera is opened anew there.
  if (!dui::WaitWhilePumping([&] { return window.GetVideoControl() && window.GetVideoControl()->GetSurfaceWidget(); },
                             10000)) {
    state.SkipWithError("no video surface");
    return;
  }
  CPreviewVideoControl& video = *window.GetVideoControl();
  const QWidget* area = video.GetSurfaceWidget();
  tgl::MemorySurface memory(area->width(), area->height());
  win::NativeSurface entry;
  entry.render_target = memory.window();
  entry.client_size = [&memory] { return SIZE{memory.width(), memory.height()}; };
  win::set_native_surface(window.GetHWND(), std::move(entry));
  video.StopPreview();
  video.SetStatus(CPreviewVideoControl::kOpenDue);
  video.Invalidate();
  const auto presentedAfter = [&](int count) {
    const int start = memory.presented_count();
    return dui::WaitWhilePumping([&] { return memory.presented_count() >= start + count; }, 20000);
  };
  if (!dui::WaitWhilePumping([&] { return video.GetStatus() == CPreviewVideoControl::kPreviewing; }, 20000) ||
      !presentedAfter(5)) {
    state.SkipWithError("the virtual camera does not deliver");
    return;
  }
  window.measuring = true;
  for (auto _ : state) {
    const std::size_t pairs = window.grabberTimes.size() + 1;
    if (!dui::WaitWhilePumping([&] { return window.grabberTimes.size() >= pairs; }, 20000)) {
      state.SkipWithError("frames stopped");
      break;
    }
  }
  window.measuring = false;
  if (!window.windowTimes.empty() && !window.grabberTimes.empty()) {
    state.counters["floor_ms"] = median(window.grabberTimes) * 1000;
    state.counters["x_floor"] = median(window.windowTimes) / median(window.grabberTimes);
  }
}
BENCHMARK(BM_LiveVideoFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

}  // namespace
