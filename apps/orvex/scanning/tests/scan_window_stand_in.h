// A scan window for the camera control's tests: a small skin with the controls the camera control
// reads, every call it receives recorded, and the results it is posted taken and freed.
#pragma once

#include <dui/dui.h>

#include <functional>
#include <string>
#include <vector>

#include "scanning/preview_camera_control.h"
#include "scanning/scan_window_link.h"

namespace scanning_test {

// What the control posted on to the scan window.
struct PostedResult {
  UINT message;
  std::u16string path;
  LPARAM flag;
};

class ScanWindowStandIn : public dui::WindowImplBase, public ScanWindowLink {
 public:
  ScanWindowStandIn();
  ~ScanWindowStandIn() override;

  // Creates and shows the window at (x, y) with the size; the camera control is made by Attach.
  bool Open(int x, int y, int width, int height);
  // Makes the camera control (with the engine maker) and puts it into "previewContainer".
  PreviewCameraControl* Attach(ScanCaptureCounters* counters, CameraEngineMaker maker);

  // Calls in order: "CloseWaitDialog", "EnableRadioBtn(1)", "CapturePage", ...
  std::vector<std::string> calls;
  std::vector<PostedResult> posted;
  std::vector<ImageUnitCells> pages;
  bool waitDialogShown = true;
  int closedWith = -1;
  QString recordingTime;
  // What CapturePage does besides being recorded; a still capture into folder by default.
  std::function<void()> onCapture;
  std::u16string captureFolder;

  int Count(const std::string& call) const;

  HWND ScanWindowHandle() const override;
  void CloseScanWindow(UINT code) override;
  dui::CControlUI* FindScanControl(const QString& name) override;
  std::vector<ImageUnitCells>& ScannedPages() override;
  PreviewCameraControl* CameraControl() override;
  void ShowWaitDialog() override;
  void CloseWaitDialog() override;
  bool IsWaitDialogShown() const override;
  void CloseSettingsDialog() override;
  void EnableRadioBtn(bool enable) override;
  void EnableGetPhoto(bool enable) override;
  void ShowFocusWait() override;
  void SetRecordingTime(const QString& text) override;
  void StopRecording() override;
  void CapturePage() override;

 protected:
  QString GetWindowClassName() const override;
  QString GetSkinFolder() override;
  QString GetSkinFile() override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  PreviewCameraControl* m_control = nullptr;
  int m_captures = 0;
};

}  // namespace scanning_test
