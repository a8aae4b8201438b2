// The control of the scan window that hosts the camera engine: its popup is the engine's render
// target and the receiver of every engine message.
#pragma once

#include "foundation/video_engines.h"
#include <dui/control.h>
#include <dui/window.h>

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/barcode_wnd.h"
#include "scanning/exposure_choice.h"
#include "scanning/scan_state.h"
#include "scanning/scan_window_link.h"

// Timers of the preview popup: the camera open retry, the book style's overlay switch, and the
// recording's clock.
inline constexpr UINT kTimerCameraOpen = 9527;
inline constexpr UINT kTimerDualPageOverlay = 200;
inline constexpr UINT kTimerRecordingClock = 201;
inline constexpr UINT kRecordingClockMs = 100;
inline constexpr UINT kCameraOpenRetryMs = 200;

// Where the control gets its engine; tests wrap the real one.
struct CameraEngineMaker {
  std::function<CDLL_CamvexImp*()> create = [] {
    const VideoEngines* engines = VideoEnginesForUser();
    return engines ? engines->create_camera() : nullptr;
  };
  // Called only for an engine create made.
  std::function<void(CDLL_CamvexImp*&)> release = [](CDLL_CamvexImp*& engine) {
    VideoEnginesLoaded()->release_camera(engine);
  };
};

// Results posted on to the scan window:
// - WM_IMAGE_PROCESS (1405): a source was saved; wParam 0, lParam a new[] char16_t copy of its
//   path, zero-terminated, that the scan window deletes.
// - kMsgCameraReopen9527: a processed result; wParam a new[] char16_t copy of the page's
//   displayed path, lParam the page's video flag, or kResultFailed when the engine could not
//   process the page, kResultNotWritten when it could not write the processed page (the scan
//   window counts either and drops the page).
class PreviewCameraControl : public dui::CControlUI, public dui::CWindowWnd {
 public:
  static constexpr LPARAM kResultFailed = 2;
  static constexpr LPARAM kResultNotWritten = 3;

  PreviewCameraControl(ScanCaptureCounters* owner, HWND parent, CameraEngineMaker maker = {});
  ~PreviewCameraControl() override;

  // The scan window, set right after construction.
  void SetScanWindow(ScanWindowLink* scanWindow);

  void DoEvent(dui::TEventUI& event) override;
  void PaintBkImage(QPainter& painter) override;

  void PausePreview(bool pause);
  int SetRotateAngle(int angle);
  void AutoFocus();
  void EnableBarcode(int enable);
  void SetMultiPage(int on);
  void SetPageTurnDetect(int on);
  void SetGdiMode(int mode);
  void SetImageQualityLevel(int level);
  // Automatic exposure, or one step darker or lighter than the camera's exposure now (its own
  // choice while automatic); false when the camera's exposure cannot be read or set.
  bool ChangeExposure(ExposureChoice choice);
  void SetScanStyle(int style);
  void ShowOverlayText(const char16_t* text);
  void ShowAreaHint(bool show);
  bool IsIdle() const;
  int StartRecord(const std::u16string& file);
  int StopRecord();
  void CloseCamera();
  void EnableCaptureTrigger(int enable);

  // Still captures: a spread split into two files; one file; every page found in the frame
  // (pageCount gets the number found). 1 when the engine took the request.
  int GetStillPic(std::u16string file, std::u16string secondFile);
  int GetStillPic(std::u16string file);
  int GetStillPic(std::u16string file, int* pageCount);
  // The engine's code of the last grab, 0 when it worked.
  int LastGrabError() const { return m_lastGrabError; }

  // The barcode window, bottom-centred over the preview; later barcode batches are added to it.
  // Showing it again replaces an open one.
  void ShowBarcodeWindow();
  void CloseBarcodeWindow();
  CBarcodeWnd* BarcodeWindow() const { return m_pBarcodeWnd.get(); }

  // The distinct texts of the last barcode batch; the capture's naming reads the first.
  const std::vector<std::u16string>& BarcodeTexts() const { return m_barcodeTexts; }
  const std::vector<BARCODE_DATA>& BarcodeBatch() const { return m_barcodeBatch; }
  const std::string& FirmwareVersion() const { return m_strFwVersion; }
  int RotateAngle() const { return m_nRotateAngle; }
  bool IsRecording() const { return m_nRecording != 0; }
  CDLL_CamvexImp* Engine() const { return m_pCamDevice; }

 protected:
  QString GetWindowClassName() const override;
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

 private:
  void InitializeEngine();
  void OpenCamera();
  void ApplyDeviceEntry();
  void SetOverlayFont();
  void OnDeviceEvent();
  void OnPreviewFrame();
  void OnFirstFrame();
  void KeepPreviewLayout();
  void OnRecordProgress(WPARAM wParam);
  // The recording's time since its start, by the clock: the engine's time is the video's, which
  // lags when frames are dropped and stays at zero until the first ones are written.
  void ShowRecordingTime();
  void OnProcessedImages(WPARAM wParam, LPARAM lParam);
  void OnSourceSaved(WPARAM wParam, LPARAM lParam);
  void OnCaptureTrigger();
  void OnBarcodes(WPARAM wParam, LPARAM lParam);
  void OnMouseWheel(WPARAM wParam, LPARAM lParam);
  void OnBarcodeWindowClosed();
  // Places the preview popup over the control (screen coordinates) and shows it, or hides it.
  void PlacePreview();
  void HidePreview();
  POINT ParentClientOrigin() const;
  int GrabImage(const std::u16string& file, const std::u16string& secondFile, unsigned* pageCount);

  int m_nTypeAF = 0;
  int m_nPositionAF = 0;
  int m_nStateAF = 0;
  std::string m_strFwVersion;
  ScanCaptureCounters* m_pOwner;
  HWND m_hParent;
  ScanWindowLink* m_pScanWindow = nullptr;
  int m_nRotateAngle = 0;
  int m_nRecording = 0;
  std::chrono::steady_clock::time_point m_recordingStart;
  std::int64_t m_nRecordedBytes = 0;
  int m_nFirstFrame = 1;
  int m_nCaptureTrigger = 1;
  int m_nPageTurnDetect = 0;
  std::vector<std::u16string> m_barcodeTexts;
  std::vector<BARCODE_DATA> m_barcodeBatch;
  std::unique_ptr<CBarcodeWnd> m_pBarcodeWnd;
  // The size the next open asks of the camera.
  int m_openWidth = 2592;
  int m_openHeight = 1944;
  CameraEngineMaker m_engineMaker;
  CDLL_CamvexImp* m_pCamDevice = nullptr;
  int m_lastGrabError = 0;
};
