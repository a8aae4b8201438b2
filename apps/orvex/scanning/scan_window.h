// ScanPreviewWindow: the full-screen window in which pages are captured from the camera.
#pragma once

#include <dui/basic_controls.h>
#include <dui/window.h>

#include <QString>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/flash_popup.h"
#include "foundation/page_record.h"
#include "foundation/scan_host_window.h"
#include "scanning/capture_naming.h"
#include "scanning/scan_results.h"
#include "scanning/scan_window_link.h"

// Captures document pages from a camera in a full-screen window and collects them until the window
// closes. CapturePage names a capture, has the camera control grab it and adds the pages to the
// scan results; the counters in those results are shared with the camera control, whose idle test
// decides whether the window may close. Other scan code drives the window through ScanWindowLink,
// and the owner is called back for file checks and at the end. The camera control must be created
// before a capture and is removed when the window is destroyed, ahead of the results it points
// into.
class CFocusChange;
class CMyDuiPreviewListUI;
class CSettingDialogUnfinished;
class CSynthesisWindow;
class CWaitDialog;
class PreviewCameraControl;
class PreviewStripView;

// Timers of the scan window.
inline constexpr UINT kTimerEnableAfterCapture = 1109;
// CapturePage starts this one-second timer at the end of every attempt that had a camera control,
// whether or not the grab succeeded, because it switched the radio buttons off at the start.
inline constexpr UINT kEnableAfterCaptureMs = 1000;
// ShowFocusWait sets this timer and CloseFocusPopup kills it, so it runs only along with a focus
// popup request.
inline constexpr UINT kTimerFocusPoll = 110;
inline constexpr UINT kFocusPollMs = 500;

// The colour mode of a colour option's name (any case); -1 for another name.
int ColorModeOfOption(const QString& name);
// The settings name of a scan style; the single-page name for a style out of range.
std::u16string ScanStyleName(int style);

// Controls are held as plain pointers into the skin and may be null, so methods test them before
// use. Popups and results are owned here.
class ScanPreviewWindow : public dui::WindowImplBase, public ScanWindowLink {
 public:
  // A null owner is accepted: the file check then answers 0 and the closing step skips its call to
  // the owner.
  explicit ScanPreviewWindow(ScanHostWindow* owner);
  ~ScanPreviewWindow() override;

  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hWnd) override;
  void Notify(dui::TNotifyUI& msg) override;
  dui::CControlUI* CreateControl(const QString& className) override;

  // ScanWindowLink.
  HWND ScanWindowHandle() const override;
  void CloseScanWindow(UINT code) override;
  dui::CControlUI* FindScanControl(const QString& name) override;
  // The reference points into m_results and ends with the window.
  std::vector<ImageUnitCells>& ScannedPages() override;
  PreviewCameraControl* CameraControl() override;
  void ShowWaitDialog() override;
  // Closes the popup of ShowWaitDialog or of ShowSwitchWait, whichever is up.
  void CloseWaitDialog() override;
  // Tells whether a popup object exists, not whether it is visible on the screen.
  bool IsWaitDialogShown() const override;
  void CloseSettingsDialog() override;
  void EnableRadioBtn(bool enable) override;
  void EnableGetPhoto(bool enable) override;
  void ShowFocusWait() override;
  void SetRecordingTime(const QString& text) override;
  void StopRecording() override;
  // Does nothing without a camera control.
  void CapturePage() override;

  // True without a camera control, else the control's idle test.
  bool IsCameraIdle() const;
  void ShowSwitchWait();
  // Both sides must be above zero; otherwise the layout stays as it is.
  void SetPreviewAspect(int a, int b);
  const ScanResults& Results() const { return m_results; }
  // The tip that the last capture was not processed, while it is shown; null otherwise.
  CFlashPopup* FailureTip() const { return m_failureTip && m_failureTip->GetHWND() ? m_failureTip.get() : nullptr; }

 protected:
  QString GetWindowClassName() const override;
  QString GetSkinFolder() override;
  QString GetSkinFile() override;
  LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

 private:
  friend struct ScanWindowClicks;

  // scan_window.cpp
  void CreateCameraControl();
  void ShowWaitPopup(const QString& skinFile, const QString& name);
  // pauseMs is waited only when a popup was really open.
  void CloseFocusPopup(int pauseMs);
  void BusyMessage();
  // scan_window_init.cpp
  void OnWindowInit();
  void BindControls();
  void ApplyColorModeSetting();
  void ApplyScanStyleName(const std::u16string& styleName);
  void LoadScanParameters();
  void SaveScanSettings();
  // scan_window_controls.cpp
  void OnClickControl(dui::TNotifyUI& msg);
  void OnSelectChanged(dui::TNotifyUI& msg);
  void OnSettingBtn();
  void OnGetPhotoOption();
  void OnHelp();
  void OnTraining();
  void OnCloseBtn();
  void OnGetPhoto();
  void OnNameSetting();
  void OnSetPath();
  void OnOpenStorage();
  void OnExposure();
  void OnStripStart();
  void OnStripEnd();
  void OnStripPageUp();
  void OnStripPageDown();
  void OnBuzzerSwitch();
  void OnAutoFocus();
  void BeginStyleChange(int style);
  void OnStyleSinglePage();
  void OnStyleMulPage();
  void OnStyleSynthesis();
  void OnStyleAreaScans();
  void OnStyleSrcPage();
  void OnStyleSetting(dui::CControlUI* sender);
  void SelectStyleOptions(const char16_t* option, const char16_t* tile);
  void EnableOnlySetting(const char16_t* setting);
  void SetRotationShown(bool shown);
  void ShowFrontPrompt();
  void ShowBarcodeChoices(bool shown);
  void KeepBarcodeOption(const char16_t* kept);
  void OnBarcodeOption(dui::COptionUI* option);
  void OnBarcodeNameFile(dui::COptionUI* option);
  void OnBarcodeScan(dui::COptionUI* option);
  void OnRotate(dui::COptionUI* option, int angle);
  // scan_window_messages.cpp
  void OnSourceSavedMessage(LPARAM lParam);
  void OnResultMessage(WPARAM wParam, LPARAM lParam);
  void TellCaptureNotProcessed(int scanStyle);
  // engineError: the engine's code for the failed grab, -1 when it was not asked.
  void TellCaptureNotTaken(int engineError);
  void ShowCaptureTip(const QString& title, const QString& reason);
  void OnAspectChosen(WPARAM wParam);
  void OnExposureChosen(LPARAM lParam);
  void OnTimer(UINT_PTR id);
  void UpdateCounters();
  void EnableSetPathWhenIdle();
  // scan_window_capture.cpp
  CaptureNaming Naming() const;
  // False means there is no current page, or one without a file path, to name the capture after;
  // CapturePage then skips the grab.
  bool NameRescan(ImageUnitCells& page, const std::u16string& timeName);
  // Fills first in every case, but second only when the naming yields more than one path.
  CaptureLayout NameCapture(ImageUnitCells& first, ImageUnitCells& second, const std::u16string& timeName);
  // targets counts only for a multi-target layout in single-page style. A capture whose path is
  // already listed adds nothing.
  void AddCapturedPages(const ImageUnitCells& first, const ImageUnitCells& second, CaptureLayout layout, int targets);
  // With keep true the side stays as it is, and only the locking of the colour options and the
  // path button is applied again.
  void FreshSynInfo(bool keep);
  // scan_window_recording.cpp
  void SetRecordingControls(bool startEnabled, bool stopEnabled, bool aspectEnabled);
  void OnStartRecording();
  void OnStopRecordingClick();
  void HandOnRecording();
  void OnAspectButton(dui::CControlUI* sender);

  // Not owned, and may be null.
  ScanHostWindow* m_pOwner;
  // FreshSynInfo disables these once a front side is taken, so the back side is captured in the
  // same colour mode.
  std::vector<dui::COptionUI*> m_colorOptions;
  dui::COptionUI* m_pSinglePage = nullptr;
  dui::COptionUI* m_pMulPage = nullptr;
  dui::COptionUI* m_pAreaScansPage = nullptr;
  dui::COptionUI* m_pSrcPage = nullptr;
  dui::COptionUI* m_pSynthesisPage = nullptr;
  dui::COptionUI* m_pSynthesisPageBK = nullptr;
  dui::CButtonUI* m_pStartRecording = nullptr;
  dui::CButtonUI* m_pStopRecording = nullptr;
  dui::CLabelUI* m_pPicList = nullptr;
  dui::CLabelUI* m_pCountHandle = nullptr;
  dui::CLabelUI* m_pCountScan = nullptr;
  dui::CControlUI* m_pNameSetting = nullptr;
  CMyDuiPreviewListUI* m_pPreviewList = nullptr;
  // Copy of the scan save folder taken in the constructor; later changes of the global path do not
  // reach it.
  std::u16string m_strStorageAtOpen;
  dui::CControlUI* m_pAnimLayout = nullptr;
  // Null when no wait popup is up. CloseWaitDialog frees it under m_waitDialogLock.
  std::unique_ptr<CWaitDialog> m_pWaitDialog;
  // Lives in the "previewContainer" control, not owned through this pointer; null before
  // CreateCameraControl and again after OnDestroy.
  PreviewCameraControl* m_pCameraControl = nullptr;
  dui::CButtonUI* m_pGetPhoto = nullptr;
  dui::CButtonUI* m_pSetPath = nullptr;
  dui::COptionUI* m_pRotateLeft = nullptr;
  dui::COptionUI* m_pRotateRight = nullptr;
  // Any text here turns the next capture into a re-scan, named by NameRescan instead of
  // NameCapture.
  std::u16string m_strRescan;
  // Non-zero makes CapturePage beep just before the capture is named and grabbed.
  int m_nBuzzer = 0;
  std::mutex m_waitDialogLock;
  std::vector<dui::CControlUI*> m_settingButtons;
  std::vector<dui::CControlUI*> m_styleButtons;
  std::vector<dui::COptionUI*> m_barcodeOptions;
  bool m_bAspectPopupOpen = false;
  // Open while their modal loops run.
  CSettingDialogUnfinished* m_pSettingDialog = nullptr;
  CSynthesisWindow* m_pSynthesisWindow = nullptr;
  std::unique_ptr<CFocusChange> m_pFocusPopup;
  // The tip over the picture that a capture was not processed; the next one replaces it.
  std::unique_ptr<CFlashPopup> m_failureTip;
  // Must stay declared before m_results: the constructor passes its raw pointer on, and members
  // are destroyed in reverse order, so the strip view outlives the results that use it.
  std::unique_ptr<PreviewStripView> m_stripView;
  // The camera control keeps the address of the counters in here.
  ScanResults m_results;
};
