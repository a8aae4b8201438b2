// The live-video window: skin, message routing, creation and teardown, the wait dialog.
#include "video_window.h"

#include "focus_change.h"
#include "video_preview_control.h"
#include "video_window_aspect_popup.h"
#include "video_window_camera.h"

#include "foundation/controls/shared_controls.h"
#include "foundation/device_files.h"
#include "foundation/public_data.h"
#include "foundation/video_window_owner.h"
#include "foundation/wait_dialog.h"

#include <dui/find_control.h>
#include <dui/runtime.h>

#include <QWidget>

#include <chrono>
#include <thread>

namespace {
constexpr DWORD kPopupStyle = 0x96C80000;
constexpr DWORD kWindowEdge = 0x100;
}  // namespace

CVideoDisplayWindow::CVideoDisplayWindow(IVideoWindowOwner& owner, IVideoCameraCommands& camera)
    : m_owner(owner), m_camera(camera) {
  m_pen.colour = 255;
  m_pen.thickness = 5;
  m_pen.lineType = 0;
  m_pen.shape = kShapeMove;
}

CVideoDisplayWindow::~CVideoDisplayWindow() {
  StopCurveSampler();
  ReturnQueuedPackets();
  if (m_waitDialog) {
    m_waitDialog->SendMessage(dui::WM_CLOSE, 0, 0);
    m_waitDialog.reset();
  }
  CloseFocusChange(m_focusDialog);
}

QString CVideoDisplayWindow::GetWindowClassName() const { return QStringLiteral("VideoDisplayWindow"); }
QString CVideoDisplayWindow::GetSkinFolder() { return QStringLiteral("skin/"); }
QString CVideoDisplayWindow::GetSkinFile() { return QStringLiteral("Video_Display.xml"); }

void CVideoDisplayWindow::OnFinalMessage(HWND hWnd) {
  dui::KillTimer(hWnd, kFreezeTimer);
  StopCurveSampler();
  WindowImplBase::OnFinalMessage(hWnd);
}

dui::CControlUI* CVideoDisplayWindow::CreateControl(const QString& className) {
  if (dui::CControlUI* control = CreateSharedControl(className)) return control;
  return WindowImplBase::CreateControl(className);
}

LRESULT CVideoDisplayWindow::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  const LRESULT result = WindowImplBase::OnCreate(uMsg, wParam, lParam, bHandled);
  if (result == -1) return result;
  CPublicData::ApplyDeviceUILimit(u"Video_Display.xml", &m_pm, &g_vecDeviceUILimit);
  return result;
}

LRESULT CVideoDisplayWindow::OnClose(UINT, WPARAM, LPARAM, bool& bHandled) {
  ReturnQueuedPackets();
  bHandled = false;
  return 0;
}

LRESULT CVideoDisplayWindow::OnDestroy(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT CVideoDisplayWindow::OnSize(UINT, WPARAM wParam, LPARAM, bool& bHandled) {
  if (wParam != dui::SIZE_MINIMIZED) {
    FullScreen();
    ShowWindow(true, true);
  }
  bHandled = false;
  return 0;
}

LRESULT CVideoDisplayWindow::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    // Double clicks and right clicks do nothing in this window.
    case dui::WM_LBUTTONDBLCLK:
    case dui::WM_RBUTTONDOWN: return 0;
    case dui::WM_TIMER:
      if (wParam == kFreezeTimer) {
        if (m_videoControl) m_videoControl->RedrawShapes();
      } else if (wParam == kFocusTimer) {
        OnFocusPoll();
      }
      break;
    default:
      if (HandlePrivateMessage(uMsg, wParam, lParam)) return 0;
      break;
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

// Frames and progress records the grabber posted belong to the window; a destroyed window's queue is
// dropped, so the camera is closed and what is queued is handed back first. Each drain waits for its
// own marker: a second close during the wait (its drain nested in this one) ends only after everything
// queued before it. A window closed before its "windowinit" gets a video control that never opens.
void CVideoDisplayWindow::ReturnQueuedPackets() {
  m_closing = true;
  if (m_videoControl) m_videoControl->Shutdown();
  if (!GetHWND()) return;
  const WPARAM marker = ++m_drainsPosted;
  if (!PostMessage(kQueueDrained, marker, 0)) return;
  dui::WaitWhilePumping([this, marker] { return m_drainsHandled >= marker; }, 5000);
}

void CVideoDisplayWindow::ImportToPageList(const std::u16string& path) { m_owner.ImportToPageList({path}); }

// Every paint of the video before the camera opens asks for the dialog: only a dialog made or shown
// anew repaints the window, or painting would never settle and the camera never open.
void CVideoDisplayWindow::ShowWait() {
  if (m_waitDialog) {
    if (m_waitDialog->GetWidget() && m_waitDialog->GetWidget()->isVisible()) return;
    m_waitDialog->ShowWindow(true, true);
    m_pm.Invalidate();
    return;
  }
  m_waitDialog = std::make_unique<CWaitDialog>(QStringLiteral("WaitDialog.xml"));
  if (!m_waitDialog->Create(GetHWND(), QStringLiteral("pWaitDialog"), kPopupStyle, kWindowEdge)) {
    m_waitDialog.reset();
    return;
  }
  m_waitDialog->CenterWindow();
  m_waitDialog->ShowWindow(true, true);
  m_waitDialog->SetBackgroundColor(0xFF000001);
  if (m_videoHor && GetWidget()) {
    const RECT rc = m_videoHor->GetPos();
    const QPoint topLeft = GetWidget()->mapToGlobal(QPoint(rc.left, rc.top));
    const int width = rc.right - rc.left;
    const int areaHeight = rc.bottom - rc.top;
    const int height = std::min(m_waitDialog->GetWindowHeight(), areaHeight);
    m_waitDialog->SetWindowPos(topLeft.x(), topLeft.y() + (areaHeight - height) / 2, width, height);
    m_waitDialog->ShowWindow(true, true);
  }
  m_pm.Invalidate();
}

void CVideoDisplayWindow::HideWait() {
  if (m_waitDialog) m_waitDialog->ShowWindow(false, false);
}
