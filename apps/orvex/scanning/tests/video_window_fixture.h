// The live-video window on the virtual camera and microphone: a main window stand-in that records
// imports, camera commands with a scripted firmware, the window opened without a modal loop, and
// screenshots grabbed from the X server.
#pragma once

#include "scanning/video_preview_control.h"
#include "scanning/video_window.h"
#include "scanning/video_window_camera.h"

#include "foundation/video_window_owner.h"

#include <gtest/gtest.h>
#include <test_support/temporary_folder.h>
#include <test_support/virtual_camera_folder.h>

#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace video_test {

// MJPG at the capture and recording sizes of both aspects.
inline constexpr const char* kCameraScript =
    "mjpg 1920x1080 2592x1944 1600x1200\n"
    "current MJPG 1920x1080\n"
    "rate 15\n";

class FakeOwner : public IVideoWindowOwner {
 public:
  HWND GetOwnerWindow() override { return nullptr; }
  bool IsVideoPlaying() override { return playing; }
  void StopVideoPlayback() override {
    ++stops;
    playing = false;
  }
  void ImportToPageList(std::vector<std::u16string> files) override {
    imports.insert(imports.end(), files.begin(), files.end());
  }

  bool playing = false;
  int stops = 0;
  std::vector<std::u16string> imports;
};

// Presence through the device table; the firmware answers from the fields below.
class FakeCamera : public IVideoCameraCommands {
 public:
  int IsDeviceConnected() override { return DefaultVideoCameraCommands().IsDeviceConnected(); }
  int ReadFwVersion(std::string& text) override {
    ++versionReads;
    if (version.empty()) return 2;
    text = version;
    return 0;
  }
  int GetDeviceFocusInfo(int* type, int* position, int* state) override {
    ++focusPolls;
    if (focusStates.empty()) return 3;
    *type = 2;
    *position = 0;
    *state = focusStates.front();
    if (focusStates.size() > 1) focusStates.pop_front();
    return 0;
  }
  int SetDeviceFocusMode(int type, int position) override {
    focusModes.push_back({type, position});
    return 0;
  }

  std::string version;
  std::deque<int> focusStates;
  int versionReads = 0;
  int focusPolls = 0;
  std::vector<std::pair<int, int>> focusModes;
};

// The window counting the frames it handled, which the tests wait for instead of a time.
class CountingVideoWindow : public CVideoDisplayWindow {
 public:
  using CVideoDisplayWindow::CVideoDisplayWindow;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg == kFrame) ++frames;
    return CVideoDisplayWindow::HandleMessage(uMsg, wParam, lParam);
  }
  int frames = 0;
};

// Closes the visible top-level windows of one object name while the opener's modal loop runs.
class WindowCloser {
 public:
  explicit WindowCloser(const char* objectName) {
    QObject::connect(&m_poll, &QTimer::timeout, [this, objectName] { CloseVisible(objectName); });
    m_poll.start(50);
  }
  int closed = 0;
  QString title;

 private:
  void CloseVisible(const char* objectName);
  QTimer m_poll;
};

class VideoWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the window (as the opener does, without its modal loop) and waits for the first frame.
  void OpenWindow();
  bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
  // Waits until the window has handled that many more frames; the first after an open is dropped, so
  // two mean a picture has reached the grabber.
  bool WaitForFrames(int count = 2);
  // Pumps messages for a while.
  void Pump(int ms);
  dui::CControlUI* Control(const char* name);
  // Sends the window a notification as a click or a selection of the control would.
  void Click(const char* name);
  void Select(const char* name, bool selected);
  CPreviewVideoControl& Video();
  int Status();
  // Other test programs share the X display: the window goes on top, and the grabber draws it again.
  void BringToFront();
  // The window on top, and this program's popups over it.
  void RaiseWindows();
  // No other program's window lies over the window on the X display.
  bool IsUncovered();
  // What the screen shows, grabbed from the X server, saved as screenshots/video/<name>.png.
  void SaveScreenshot(const QString& name);
  std::u16string Folder() const;

  std::string script = kCameraScript;
  std::unique_ptr<test_support::TemporaryFolder> folder;
  std::unique_ptr<test_support::VirtualCameraFolder> camera;
  FakeOwner owner;
  FakeCamera firmware;
  std::unique_ptr<CVideoDisplayWindow> window;
  // Makes the window OpenWindow opens; a counting window when empty.
  std::function<std::unique_ptr<CountingVideoWindow>()> makeWindow;
};

}  // namespace video_test
