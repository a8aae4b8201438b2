#include <dui/window.h>

#include "modal_loops.h"
#include "window_host.h"
#include "window_registry.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

namespace dui {

namespace {
Qt::WindowFlags FlagsOf(DWORD style, DWORD exStyle) {
  if (style & WS_CHILD) return Qt::Widget;
  Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
  if (exStyle & WS_EX_TOOLWINDOW) flags |= Qt::Tool;
  if (exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
  if (exStyle & WS_EX_NOACTIVATE) flags |= Qt::WindowDoesNotAcceptFocus;
  return flags;
}
}  // namespace

// Where ShowModal waits: its loop and the code Close gave.
struct ModalState {
  QEventLoop loop;
  UINT result = IDCANCEL;
  bool windowGone = false;
};

CWindowWnd::CWindowWnd() = default;

CWindowWnd::~CWindowWnd() {
  if (!m_hWnd) return;
  // Destroyed without closing: the window goes without running its own handlers any more.
  detail::WindowRegistry::Instance().Unregister(m_hWnd);
  if (auto* host = static_cast<WindowHost*>(m_widget)) {
    host->Detach();
    host->hide();
    host->deleteLater();
  }
  if (m_modal) {
    m_modal->windowGone = true;
    m_modal->loop.exit();
  }
}

HWND CWindowWnd::GetHWND() const { return m_hWnd; }
CWindowWnd::operator HWND() const { return m_hWnd; }
QWidget* CWindowWnd::GetWidget() const { return m_widget; }

HWND CWindowWnd::Create(HWND parent, const QString& name, DWORD style, DWORD exStyle, const RECT& rc) {
  return Create(parent, name, style, exStyle, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

HWND CWindowWnd::Create(HWND parent, const QString& name, DWORD style, DWORD exStyle, int x, int y, int cx, int cy) {
  if (m_hWnd) return nullptr;
  QWidget* parentWidget = detail::WindowRegistry::Instance().Host(parent);
  auto* host = new WindowHost(this, parentWidget, FlagsOf(style, exStyle));
  if (exStyle & WS_EX_NOACTIVATE) host->setAttribute(Qt::WA_ShowWithoutActivating);
  host->setWindowTitle(name);
  host->setObjectName(GetWindowClassName());
  if (cx != CW_USEDEFAULT && cy != CW_USEDEFAULT && cx > 0 && cy > 0) host->resize(cx, cy);
  if (x != CW_USEDEFAULT && y != CW_USEDEFAULT) host->move(x, y);
  m_widget = host;
  m_hWnd = detail::WindowRegistry::Instance().Register(this, host);
  if (Dispatch(WM_CREATE, 0, 0) == -1) {
    detail::WindowRegistry::Instance().Unregister(m_hWnd);
    host->Detach();
    delete host;
    m_widget = nullptr;
    m_hWnd = nullptr;
    return nullptr;
  }
  if (style & WS_VISIBLE) host->show();
  return m_hWnd;
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
  if (!m_widget) return;
  m_widget->setVisible(show);
  if (show && takeFocus) {
    m_widget->raise();
    m_widget->activateWindow();
  }
}

UINT CWindowWnd::ShowModal() {
  if (!m_widget) return static_cast<UINT>(-1);
  ModalState state;
  m_modal = &state;
  m_widget->setWindowModality(Qt::ApplicationModal);
  ShowWindow(true, true);
  detail::ModalLoops::Instance().Push(&state.loop);
  state.loop.exec();
  detail::ModalLoops::Instance().Pop(&state.loop);
  // The window may have been destroyed (and this object deleted) while the loop ran.
  if (!state.windowGone) m_modal = nullptr;
  return state.result;
}

void CWindowWnd::Close(UINT ret) {
  if (m_hWnd) PostMessage(WM_CLOSE, ret, 0);
}

void CWindowWnd::CenterWindow() {
  if (!m_widget) return;
  QRect area;
  if (QWidget* owner = m_widget->parentWidget()) area = owner->window()->frameGeometry();
  if (area.isEmpty()) {
    QScreen* screen = m_widget->screen() ? m_widget->screen() : QGuiApplication::primaryScreen();
    if (screen) area = screen->availableGeometry();
  }
  if (area.isEmpty()) return;
  QRect frame = m_widget->frameGeometry();
  frame.moveCenter(area.center());
  if (QScreen* screen = m_widget->screen()) {
    const QRect work = screen->availableGeometry();
    frame.moveLeft(std::max(work.left(), std::min(frame.left(), work.right() - frame.width() + 1)));
    frame.moveTop(std::max(work.top(), std::min(frame.top(), work.bottom() - frame.height() + 1)));
  }
  m_widget->move(frame.topLeft());
}

void CWindowWnd::ResizeClient(int cx, int cy) {
  if (!m_widget) return;
  m_widget->resize(cx < 0 ? m_widget->width() : cx, cy < 0 ? m_widget->height() : cy);
}

void CWindowWnd::FullScreen(bool full) {
  if (!m_widget) return;
  if (full)
    m_widget->showFullScreen();
  else
    m_widget->showNormal();
}

void CWindowWnd::Minimize() {
  if (m_widget) m_widget->showMinimized();
}
void CWindowWnd::Maximize() {
  if (m_widget) m_widget->showMaximized();
}
void CWindowWnd::Restore() {
  if (m_widget) m_widget->showNormal();
}
bool CWindowWnd::IsMaximized() const { return m_widget && m_widget->isMaximized(); }

RECT CWindowWnd::GetWindowRect() const {
  if (!m_widget) return RECT{};
  const QRect r = m_widget->geometry();
  return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void CWindowWnd::SetWindowPos(int x, int y, int cx, int cy) {
  if (!m_widget) return;
  m_widget->setGeometry(x, y, cx, cy);
}

void CWindowWnd::SetWindowRegion(SIZE roundCorner) {
  if (!m_widget) return;
  if (roundCorner.cx <= 0 && roundCorner.cy <= 0) {
    m_widget->clearMask();
    return;
  }
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, m_widget->width() + 1, m_widget->height() + 1), roundCorner.cx / 2.0,
                      roundCorner.cy / 2.0);
  m_widget->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void CWindowWnd::SetWindowText(const QString& text) {
  if (m_widget) m_widget->setWindowTitle(text);
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return dui::SendMessage(m_hWnd, uMsg, wParam, lParam);
}

bool CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return dui::PostMessage(m_hWnd, uMsg, wParam, lParam);
}

LRESULT CWindowWnd::Dispatch(UINT uMsg, WPARAM wParam, LPARAM lParam) { return HandleMessage(uMsg, wParam, lParam); }

UINT CWindowWnd::GetClassStyle() const { return 0; }

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(uMsg, wParam, lParam); }

LRESULT CWindowWnd::DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CLOSE:
      m_closeCode = static_cast<UINT>(wParam);
      DestroyWindow();
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: return Dispatch(WM_CLOSE, 0, 0);
        case SC_MINIMIZE: Minimize(); return 0;
        case SC_MAXIMIZE: Maximize(); return 0;
        case SC_RESTORE: Restore(); return 0;
        default: return 0;
      }
    case WM_NCHITTEST:
      return HTCLIENT;
    default:
      (void)lParam;
      return 0;
  }
}

void CWindowWnd::OnFinalMessage(HWND) {}

void CWindowWnd::DestroyWindow() {
  if (!m_hWnd) return;
  const HWND hWnd = m_hWnd;
  Dispatch(WM_DESTROY, 0, 0);
  detail::WindowRegistry::Instance().Unregister(hWnd);
  auto* host = static_cast<WindowHost*>(m_widget);
  host->Detach();
  host->hide();
  host->deleteLater();
  m_widget = nullptr;
  m_hWnd = nullptr;
  if (ModalState* modal = std::exchange(m_modal, nullptr)) {
    modal->result = m_closeCode;
    modal->windowGone = true;
    modal->loop.exit();
  }
  OnFinalMessage(hWnd);  // may delete this
}

}  // namespace dui
