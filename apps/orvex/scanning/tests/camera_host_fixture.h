// The camera control in the recording stand-in for the scan window, on a counting engine.
#pragma once

#include <test_support/virtual_camera_folder.h>

#include <dui/dui.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <initializer_list>
#include <memory>

#include "recording_engine.h"
#include "scan_window_stand_in.h"
#include "scanning_test_env.h"
#include "window_test_support.h"

namespace scanning_test {

class CameraHost : public CameraTestEnvironment {
 protected:
  void SetUp() override {
    CameraTestEnvironment::SetUp();
    window = std::make_unique<ScanWindowStandIn>();
    window->captureFolder = Wide(folder / "scans");
    ASSERT_TRUE(window->Open(40, 40, 1000, 800));
  }
  void TearDown() override {
    window.reset();
    engine.reset();
    CameraTestEnvironment::TearDown();
  }

  // The control on a real engine (or none), wrapped by the recording engine.
  PreviewCameraControl* Attach(bool realEngine = true) {
    engine = std::make_unique<RecordingEngine>(realEngine ? CDLL_CamvexImp::CreateInstance() : nullptr);
    CameraEngineMaker maker;
    maker.create = [this] { return engine.get(); };
    maker.release = [](CDLL_CamvexImp*& released) { released = nullptr; };
    control = window->Attach(&counters, maker);
    startup_test::WaitUntil([] { return false; }, 50);
    return control;
  }
  // What the scan window does to open the camera.
  void StartOpening() { dui::SetTimer(control->GetHWND(), kTimerCameraOpen, kCameraOpenRetryMs); }
  bool WaitForFirstFrame(int timeoutMs = 15000) {
    return startup_test::WaitUntil([this] { return window->Count("CloseWaitDialog") > 0; }, timeoutMs);
  }
  int Opens() const { return static_cast<int>(engine->CallsOf({"TAVO_OpenDevice"}).size()); }

  // The screen where the preview shows: the engine draws into the X11 window itself. Tests running
  // side by side share the display, so this test's windows are raised first, then the popups over
  // the preview.
  void SaveScreen(const QString& name, std::initializer_list<dui::CWindowWnd*> popups = {}) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    for (dui::CWindowWnd* shown : {static_cast<dui::CWindowWnd*>(window.get()), static_cast<dui::CWindowWnd*>(control)})
      if (shown && shown->GetWidget()) shown->GetWidget()->raise();
    for (dui::CWindowWnd* popup : popups)
      if (popup && popup->GetWidget()) popup->GetWidget()->raise();
    startup_test::WaitUntil([] { return false; }, 150);
    const RECT rc = window->GetWindowRect();
    const QPixmap picture = screen->grabWindow(0, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    QDir().mkpath(QStringLiteral("screenshots/scanning"));
    ASSERT_TRUE(picture.save(QStringLiteral("screenshots/scanning/") + name + QStringLiteral(".png")));
  }

  ScanCaptureCounters counters{7, 3};
  std::unique_ptr<ScanWindowStandIn> window;
  std::unique_ptr<RecordingEngine> engine;
  PreviewCameraControl* control = nullptr;
};

}  // namespace scanning_test
