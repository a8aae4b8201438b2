// CPreviewVideoControl: the control of the live-video window that hosts the process-wide video grabber.
// It opens the camera on a 100 ms retry timer, keeps the preview, freeze and recording status,
// reopens the camera at the recording size when a recording needs it, and forwards painting, frame
// packets and the drawing input to the grabber.
#pragma once

#include <dui/control.h>
#include <dui/window.h>

#include <movanx/movanx.h>

#include <memory>
#include <string>

class IVideoCameraCommands;
class QWidget;
class VideoSurface;

// The size the live-video window opens the camera at for preview, 1920 x 1080 at start; the recording
// size (RecordWidth x RecordHeight) is the one the scan window shares.
extern int CaptureWidth;
extern int CaptureHeight;

class CPreviewVideoControl : public dui::CControlUI {
 public:
  static constexpr UINT kOpenTimer = 27;
  static constexpr UINT kOpenDelayMs = 100;
  // Posted to the host window (1325 with the number of the open in wParam).
  static constexpr UINT kPreviewOpenedMessage = 1325;
  static constexpr UINT kDrawStateMessage = 1432;
  static constexpr UINT kShowWaitMessage = 1433;

  enum Status : int {
    kOpenDue = 0,
    kClosed = 1,
    kWaitingForTimer = 2,
    kPreviewing = 4,
    kFrozen = 5,
    kRecording = 6,
    kRecordingFrozen = 7,
  };

  // The grabber posts to hostWindow and draws into a child window laid over the control.
  CPreviewVideoControl(void* owner, HWND hostWindow, int unused, IVideoCameraCommands& camera);
  ~CPreviewVideoControl() override;

  QString GetClass() const override;
  UINT GetControlFlags() const override;
  void SetPos(RECT rc, bool needInvalidate = true) override;
  void DoEvent(dui::TEventUI& event) override;
  void DoPaint(QPainter& painter, const RECT& rcPaint) override;
  void PaintText(QPainter& painter) override;

  int StartPreview();
  int StopPreview();
  // How many times the camera has been opened: the number the last 1325 carries.
  int GetOpenCount() const { return m_opens; }
  // The window is closing: a recording ends, the camera closes and stays closed.
  void Shutdown();
  int StartRecord(const std::u16string& path, bool stretch);
  int StopRecord();
  int PauseRecord();
  int ContinueRecord();
  int GetStatus() const { return m_status; }
  void SetStatus(int status);
  bool HasMediaInfo(const std::u16string& path);
  void OnFramePacket(GRABBER_FRAME_PACKET* packet);
  void FreePacket(GRABBER_FRAME_PACKET* record);
  int Capture(const std::u16string& path);
  int SetPen(int shape, int lineType, int colour, int thickness, int unused = 0);

  void SetStopMessage(UINT id);
  void SetDeviceEventMessage(UINT id);
  void SetFrameMessage(UINT id, DWORD threadId);
  void SetRecordProgressMessage(UINT id);
  int SetDeviceLevel(int value);
  int SetImageQualityLevel(int level);
  void SetDrawMode(bool on);
  // x, y in the host window's client coordinates.
  int SetDrawParams(const std::u16string& text, const LOGFONTW& font, int x, int y);
  void Revoke();
  void Clear();
  void Scale(int step);
  void Redraw();
  void RedrawShapes();
  void OnDeviceEvent();
  // Points in the host window's client coordinates.
  void OnLButtonDown(UINT keys, int x, int y);
  void OnMouseMove(UINT keys, int x, int y);
  void OnLButtonUp(UINT keys, int x, int y);

  void SetLaser(bool on);
  bool IsLaser() const { return m_laser != 0; }
  int GetStyleCode() const { return m_styleCode; }
  // The cursor over the video for the current tool.
  dui::UiCursor ToolCursor() const;
  // The child window the grabber draws into; null until the control is placed.
  QWidget* GetSurfaceWidget() const;

 private:
  void ShowPickedCursor();
  bool IsInside(POINT point) const;
  // The display rectangle in the drawing surface's own coordinates.
  RECT SurfaceRect() const;
  void PlaceSurface();
  // The drawing surface shows only while the camera is open; below it the control paints, and a paint
  // starts the open cycle.
  void ShowSurfaceByStatus();
  int OpenWithMicrophoneFallback();

  int m_laser = 0;
  std::u16string m_microphone;
  CTavoCammerGrabberImp* m_grabber = nullptr;
  void* m_owner = nullptr;
  HWND m_hostWindow = nullptr;
  int m_unused = 0;
  int m_status = kOpenDue;
  int m_opens = 0;
  int m_styleCode = 0;
  int m_dropNextFrame = 1;
  std::u16string m_logFile;
  UINT m_stopMessage = 0;
  UINT m_deviceEventMessage = 0;
  UINT m_frameMessage = 0;
  UINT m_progressMessage = 0;
  DWORD m_frameThread = 0;
  int m_drawState = 0;
  bool m_recordSize = false;
  bool m_shutDown = false;
  IVideoCameraCommands& m_camera;
  std::unique_ptr<VideoSurface> m_surface;
};
