// What the camera host control asks of the scan window that hosts it; the scan window implements it.
#pragma once

#include <dui/control.h>
#include <dui/messages.h>

#include <QString>

#include <vector>

#include "foundation/page_record.h"

class PreviewCameraControl;

class ScanWindowLink {
 public:
  virtual ~ScanWindowLink() = default;

  // The scan window's own window: parent of the preview popup, receiver of the results the
  // control posts on (WM_IMAGE_PROCESS, kMsgCameraReopen9527) and of WM_SIZE.
  virtual HWND ScanWindowHandle() const = 0;
  // Closes the scan window with the code (the preview popup's WM_CLOSE asks for 1).
  virtual void CloseScanWindow(UINT code) = 0;
  // A control of the scan window's skin by name ("StartRecording", "StopRecording",
  // "BtnAutoFocus", "previewContainer", "previewHor", ...); null when the skin has none.
  virtual dui::CControlUI* FindScanControl(const QString& name) = 0;
  // The pages captured in this window, in capture order.
  virtual std::vector<ImageUnitCells>& ScannedPages() = 0;
  // The camera host control the window made, for its option windows; null before.
  virtual PreviewCameraControl* CameraControl() = 0;

  // The wait popup shown while the camera opens.
  virtual void ShowWaitDialog() = 0;
  virtual void CloseWaitDialog() = 0;
  virtual bool IsWaitDialogShown() const = 0;
  // Posts WM_CLOSE to the settings dialog when one is open.
  virtual void CloseSettingsDialog() = 0;

  // The scan-mode controls; the scan window also switches the control's capture trigger.
  virtual void EnableRadioBtn(bool enable) = 0;
  virtual void EnableGetPhoto(bool enable) = 0;
  // Shows the focus wait popup over the preview and starts its focus poll.
  virtual void ShowFocusWait() = 0;

  // Recording: the time label's text, and stopping a recording the camera can no longer feed.
  virtual void SetRecordingTime(const QString& text) = 0;
  virtual void StopRecording() = 0;

  // One capture of the current frame, named and recorded as a page by the scan window.
  virtual void CapturePage() = 0;
};
