// CVideoDisplayWindow: the full-screen live-video window over the video grabber, with recording,
// snapshots, freeze, the aspect choice, exposure, autofocus and drawing tools.
#pragma once

#include "video_draw_pen.h"

#include <dui/window.h>

#include <QPoint>
#include <QTimer>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CFocusChange;
class CPreviewVideoControl;
class CVideoAspectPopup;
class CWaitDialog;
class IVideoCameraCommands;
class IVideoWindowOwner;
namespace dui {
class CComboUI;
class CSliderUI;
class CLabelUI;
class CContainerUI;
}  // namespace dui

class CVideoDisplayWindow : public dui::WindowImplBase {
 public:
  // Messages from the preview control, the grabber, the aspect popup and the window itself.
  static constexpr UINT kPreviewOpened = 1325;
  static constexpr UINT kDeviceStop = 1368;
  static constexpr UINT kDeviceEvent = 1369;
  static constexpr UINT kFrame = 1370;
  static constexpr UINT kRecordProgress = 1371;
  static constexpr UINT kAspectChosen = 1414;
  static constexpr UINT kDrawState = 1432;
  static constexpr UINT kShowWait = 1433;
  static constexpr UINT kHideWait = 1434;
  // The window's own: a finished text edit leaves the video container (lParam the edit).
  static constexpr UINT kRemoveTextEdit = dui::WM_USER + 500;
  // The window's own: every grabber message posted before it has been handled (wParam its number).
  static constexpr UINT kQueueDrained = dui::WM_USER + 501;
  // Window timers.
  static constexpr UINT kFreezeTimer = 2;
  static constexpr UINT kFreezeDelayMs = 200;
  static constexpr UINT kFocusTimer = 110;
  static constexpr UINT kFocusDelayMs = 500;
  static constexpr UINT kCurveSampleMs = 100;
  static constexpr int kAutoExposure = 2000;

  CVideoDisplayWindow(IVideoWindowOwner& owner, IVideoCameraCommands& camera);
  ~CVideoDisplayWindow() override;

  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void Notify(dui::TNotifyUI& msg) override;
  dui::CControlUI* CreateControl(const QString& className) override;
  void OnFinalMessage(HWND hWnd) override;

  CPreviewVideoControl* GetVideoControl() const { return m_videoControl; }
  const VIDEO_DRAW_SETTINGS& GetPen() const { return m_pen; }
  const std::u16string& GetRecordingPath() const { return m_recordingPath; }
  bool IsRecording() const { return m_recording; }
  bool HasCurveSampler() const { return m_curveSampler != nullptr; }
  CWaitDialog* GetWaitDialog() const { return m_waitDialog.get(); }
  CFocusChange* GetFocusDialog() const { return m_focusDialog.get(); }
  CVideoAspectPopup* GetAspectPopup() const { return m_aspectPopup.get(); }
  // True once a frame has come since the camera was last opened.
  bool HasFrameSinceOpen() const { return m_firstFrame == 0; }

 protected:
  QString GetWindowClassName() const override;
  QString GetSkinFolder() override;
  QString GetSkinFile() override;
  LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnLButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnLButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnMouseMove(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  // Where the pointer is on the screen, as the curve sampler reads it.
  virtual QPoint PointerPosition() const;

 private:
  // Private messages and timers (video_window_messages.cpp).
  bool HandlePrivateMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
  void OnPreviewOpened(WPARAM open);
  void OnDeviceStop();
  void OnFrame(WPARAM wParam);
  void ReadFirmwareAtFirstFrame();
  void OnRecordProgress(WPARAM wParam);
  void OnAspectChosen(WPARAM wParam);
  void ChangeAspect(int captureWidth, int captureHeight, int recordWidth, int recordHeight, const QString& shown,
                    const QString& hidden);
  bool OnDrawState(WPARAM wParam);
  void ShowWait();
  void HideWait();
  void OnFocusPoll();
  void ShowFocusWait();
  void ImportToPageList(const std::u16string& path);
  void ReturnQueuedPackets();
  void ResetOperationControls();
  void EnableDeviceControls(bool enable);

  // Notifications other than drawing (video_window_controls.cpp).
  void OnWindowInit();
  void CollectDeviceControls();
  void ApplyCaptureAspect();
  bool NotifyClick(dui::TNotifyUI& msg);
  void OnCloseButton(dui::TNotifyUI& msg);
  void OnSettingButton(dui::TNotifyUI& msg);
  void OnHelpButton(dui::TNotifyUI& msg);
  void OnStartRecording(dui::TNotifyUI& msg);
  void OnStopRecording(dui::TNotifyUI& msg);
  void OnSaveImage(dui::TNotifyUI& msg);
  void OnResetButton(dui::TNotifyUI& msg);
  void OnMute(dui::TNotifyUI& msg);
  void OnUnMute(dui::TNotifyUI& msg);
  void OnAutoFocus(dui::TNotifyUI& msg);
  void OnAspectButton(dui::TNotifyUI& msg);
  // Opens the aspect popup under the clicked button; false when it could not be made.
  bool OpenAspectPopup(dui::CControlUI* button);
  void ResetRecordingControls();
  void OnAutomaticExposure();
  void OnExposureChanged();
  // False when the notification ends here (a cleared "Freeze" with the camera closed).
  bool OnFreezeChanged(dui::CControlUI* freeze);

  // Drawing tools (video_draw_tools.cpp).
  bool NotifyDrawClick(dui::TNotifyUI& msg);
  void OnToolClick(int shape);
  void OnNormalClick(dui::TNotifyUI& msg);
  void OnLaserClick(dui::TNotifyUI& msg);
  void OnRevoke(dui::TNotifyUI& msg);
  void OnClear(dui::TNotifyUI& msg);
  void OnEnlarge(dui::TNotifyUI& msg);
  void OnNarrow(dui::TNotifyUI& msg);
  void OnUserColour(dui::TNotifyUI& msg);
  void OnDrawSelectChanged(dui::TNotifyUI& msg);
  void OnSwatchSelected(dui::CControlUI* sender);
  void OnTextToolSelected(bool selected);
  void OnPenColourDropdown();
  void OnLineTypeChosen(bool resendPen);
  void OnLineWidthChanged();
  void OnFontSizeChanged();
  void OnDrawTextChanged(dui::CControlUI* edit);
  void OnDrawTextKillFocus(dui::CControlUI* edit);
  void RemoveTextEdit(dui::CControlUI* edit);
  void SendPen();
  void ApplyDrawDefaults();
  void FillFontList();
  void SelectDefaultFont();
  void BeginTextEdit(int x, int y);
  void StartCurveSampler(POINT start);
  void StopCurveSampler();
  void CurveSampleProc();
  bool IsInsideVideo(POINT point) const;

  IVideoWindowOwner& m_owner;
  IVideoCameraCommands& m_camera;
  CPreviewVideoControl* m_videoControl = nullptr;
  dui::CControlUI* m_videoHor = nullptr;
  dui::CContainerUI* m_videoShowContainer = nullptr;
  dui::CSliderUI* m_lineWidthSlider = nullptr;
  VIDEO_DRAW_SETTINGS m_pen{};
  dui::CSliderUI* m_exposureSlider = nullptr;
  int m_exposure = kAutoExposure;
  std::u16string m_recordingPath;
  std::unique_ptr<CWaitDialog> m_waitDialog;
  std::unique_ptr<CFocusChange> m_focusDialog;
  std::unique_ptr<QTimer> m_curveSampler;
  std::vector<dui::CControlUI*> m_deviceControls;
  dui::CComboUI* m_fontCombo = nullptr;
  dui::CSliderUI* m_fontSizeSlider = nullptr;
  std::string m_firmwareVersion;
  int m_firstFrame = 1;
  // The number of the last open announced by 1325.
  int m_announcedOpen = 0;
  // Drain markers posted and the last one handled (ReturnQueuedPackets).
  WPARAM m_drainsPosted = 0;
  WPARAM m_drainsHandled = 0;
  // Set once the window starts closing: the camera is not opened again.
  bool m_closing = false;
  int m_focusType = 0;
  int m_focusPosition = 0;
  int m_focusState = 0;
  std::unique_ptr<CVideoAspectPopup> m_aspectPopup;
  dui::CLabelUI* m_recordingInfo = nullptr;
  bool m_recording = false;
  POINT m_lastSample{};
  // Fonts made for text edits (face, pixel size), by id from the first edit font on.
  std::vector<std::pair<QString, int>> m_editFonts;
};
