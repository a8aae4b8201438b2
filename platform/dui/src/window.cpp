// Plain windows on a Qt widget: creating, showing, modal runs, closing, placing, and render surfaces.
#include <dui/window.h>

#include <dui/paint_manager.h>
#include <dui/runtime.h>

#include "window_host.h"
#include "window_owner.h"
#include "window_registry.h"

#include <win/native_surface.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

namespace dui {

namespace {
// Child windows are what a host hands a renderer; on X11 their native window is its target.
void RegisterNativeSurface(HWND hWnd, WindowHost* host) {
  host->BecomeNativeSurface();
  QPointer<WindowHost> widget(host);
  win::NativeSurface surface;
  if (QGuiApplication::platformName() == QLatin1String("xcb"))
    surface.render_target = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(host->winId()));
  surface.client_size = [widget] { return widget ? SIZE{widget->width(), widget->height()} : SIZE{0, 0}; };
  surface.capture_mouse = [widget] {
    if (widget) widget->grabMouse();
  };
  surface.release_mouse = [widget] {
    if (widget) widget->releaseMouse();
  };
  surface.set_cursor_position = [widget](POINT point) {
    if (widget) QCursor::setPos(widget->mapToGlobal(QPoint(point.x, point.y)));
  };
  win::set_native_surface(hWnd, std::move(surface));
}

// An owned window stays above its owner, as the desktop keeps an owned popup: on X11 only a transient
// window type tells the window manager so, else a full-screen owner covers what it owns. A dialog
// may still fill the screen, which window managers refuse a tool window. Only a window without an
// owner is kept above all others: an owned one above every window would hide what it opens itself.
Qt::WindowFlags FlagsOf(DWORD style, DWORD exStyle, bool owned) {
  if (style & WS_CHILD) return Qt::Widget;
  Qt::WindowFlags flags = Qt::FramelessWindowHint;
  if (exStyle & WS_EX_TOOLWINDOW) {
    flags |= Qt::Tool;
  } else {
    flags |= owned ? Qt::Dialog : Qt::Window;
  }
  if ((exStyle & WS_EX_TOPMOST) && !owned) flags |= Qt::WindowStaysOnTopHint;
  if (exStyle & WS_EX_NOACTIVATE) flags |= Qt::WindowDoesNotAcceptFocus;
  return flags;
}
}  // namespace

CWindowWnd::CWindowWnd() = default;

CWindowWnd::~CWindowWnd() {
  if (m_procedureTarget) *m_procedureTarget = nullptr;
  if (!m_hWnd) return;
  // Deleted without closing: the window goes away without running this object's handlers.
  const HWND hWnd = std::exchange(m_hWnd, nullptr);
  ReleaseWidget();
  detail::WindowRegistry::Instance().Remove(hWnd);
  win::destroy_window(hWnd);
}

void CWindowWnd::ReleaseWidget() {
  auto* host = static_cast<WindowHost*>(std::exchange(m_widget, nullptr));
  if (!host) return;
  host->Detach();
  detail::PassActivationOn(host);
  host->hide();
  host->deleteLater();
}

HWND CWindowWnd::GetHWND() const { return m_hWnd; }
CWindowWnd::operator HWND() const { return m_hWnd; }
QWidget* CWindowWnd::GetWidget() const { return m_widget; }

HWND CWindowWnd::Create(HWND parent, const QString& name, DWORD style, DWORD exStyle, const RECT& rc) {
  return Create(parent, name, style, exStyle, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

HWND CWindowWnd::Create(HWND parent, const QString& name, DWORD style, DWORD exStyle, int x, int y, int cx, int cy) {
  if (m_hWnd) return nullptr;
  InstallMessageBackend();
  QWidget* parentWidget = detail::WindowRegistry::Instance().Host(parent);
  // Made without an owner, a window belongs to the window that opens it: it is stacked above that one
  // and takes input while it is modal, but it is no child of it (it may outlive it).
  QWidget* givenOwner = parentWidget || (style & WS_CHILD) ? nullptr : detail::ImplicitOwner();
  auto* host = new WindowHost(this, parentWidget, FlagsOf(style, exStyle, parentWidget || givenOwner));
  host->SetGivenOwner(givenOwner);
  if (exStyle & WS_EX_NOACTIVATE) host->setAttribute(Qt::WA_ShowWithoutActivating);
  // The title shows in the task bar and the window switcher, in the interface language like the skin's texts.
  host->setWindowTitle(CPaintManagerUI::TranslateText(name));
  host->setObjectName(GetWindowClassName());
  if (cx != CW_USEDEFAULT && cy != CW_USEDEFAULT && cx > 0 && cy > 0) host->resize(cx, cy);
  if (x != CW_USEDEFAULT && y != CW_USEDEFAULT) host->move(x, y);
  m_widget = host;
  m_procedureTarget = std::make_shared<CWindowWnd*>(this);
  m_hWnd = win::create_window([target = m_procedureTarget](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    return *target ? (*target)->Dispatch(msg, wParam, lParam) : 0;
  });
  detail::WindowRegistry::Instance().Add(m_hWnd, host);
  if (style & WS_CHILD) RegisterNativeSurface(m_hWnd, host);
  if (Dispatch(WM_CREATE, 0, 0) == -1) {
    const HWND hWnd = std::exchange(m_hWnd, nullptr);
    *m_procedureTarget = nullptr;
    detail::WindowRegistry::Instance().Remove(hWnd);
    win::destroy_window(hWnd);
    host->Detach();
    delete host;
    m_widget = nullptr;
    return nullptr;
  }
  if (style & WS_VISIBLE) {
    if (style & WS_CHILD)
      host->show();
    else
      host->ShowSoon();
  }
  return m_hWnd;
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
  if (!m_widget) return;
  m_widget->setVisible(show);
  if (show) detail::NoteShown(m_widget);
  if (show && takeFocus) {
    m_widget->raise();
    // A window that takes no focus (a popup panel) leaves the user's window active.
    if (!m_widget->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) m_widget->activateWindow();
  }
}

UINT CWindowWnd::ShowModal() {
  if (!m_widget) return static_cast<UINT>(-1);
  // A modal window blocks the windows it belongs to while its loop runs; one that belongs to none
  // (the main window) has nothing to block. Qt makes a window modal as it shows it, so one shown
  // before its loop blocks nothing: hidden and shown again at once, a window manager may leave it
  // unmapped. It is not blocked by its owner either, whose transient it is.
  if (detail::OwnerOf(m_widget) && !m_widget->isVisible()) m_widget->setWindowModality(Qt::ApplicationModal);
  ShowWindow(true, true);
  // The window may be destroyed, and this object deleted, before the loop returns.
  return static_cast<UINT>(win::run_modal_loop(m_hWnd));
}

void CWindowWnd::Close(UINT ret) {
  if (m_hWnd) PostMessage(WM_CLOSE, ret, 0);
}

void CWindowWnd::BecomeRenderSurface() {
  if (m_hWnd && m_widget) RegisterNativeSurface(m_hWnd, static_cast<WindowHost*>(m_widget));
}

// A window that fills the screen stays put: on X11 a move takes a window out of full screen (Qt asks
// the window manager so), and a window asked to go full screen as it showed may not be there yet.
void CWindowWnd::CenterWindow() {
  if (!m_widget || (m_widget->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized))) return;
  QRect area;
  if (QWidget* owner = detail::OwnerOf(m_widget)) area = owner->frameGeometry();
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
  if (!m_widget) return;
  QScreen* screen = m_widget->screen() ? m_widget->screen() : QGuiApplication::primaryScreen();
  if (!screen || !m_widget->isWindow()) {
    m_widget->showMaximized();
    return;
  }
  // By default a maximised window fills the work area, as the desktop would place it.
  const QRect monitor = screen->geometry(), work = screen->availableGeometry();
  const QSize minimum = m_widget->minimumSize(), maximum = m_widget->maximumSize();
  MINMAXINFO info{};
  info.ptMaxPosition = {work.left() - monitor.left(), work.top() - monitor.top()};
  info.ptMaxSize = {work.width(), work.height()};
  info.ptMinTrackSize = {minimum.width(), minimum.height()};
  info.ptMaxTrackSize = {maximum.width(), maximum.height()};
  Dispatch(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  const QRect place(monitor.left() + info.ptMaxPosition.x, monitor.top() + info.ptMaxPosition.y, info.ptMaxSize.x,
                    info.ptMaxSize.y);
  // The work area is the window manager's to give: it then knows the window is maximised, keeps it
  // clear of the desktop's panels and restores it itself. A window not shown yet shows maximised.
  if (place == work) {
    if (m_widget->isVisible())
      m_widget->showMaximized();
    else
      m_widget->setWindowState((m_widget->windowState() & ~(Qt::WindowMinimized | Qt::WindowFullScreen)) |
                               Qt::WindowMaximized);
    return;
  }
  if (m_widget->isMinimized()) m_widget->showNormal();
  if (!m_restoreGeometry) m_restoreGeometry = m_widget->geometry();
  m_widget->setGeometry(place);
}
void CWindowWnd::Restore() {
  if (!m_widget) return;
  if (m_widget->isMinimized() || !m_restoreGeometry) {
    m_widget->showNormal();
    return;
  }
  const QRect normal = *std::exchange(m_restoreGeometry, std::nullopt);
  m_widget->setGeometry(normal);
}
bool CWindowWnd::IsMaximized() const { return m_widget && (m_restoreGeometry || m_widget->isMaximized()); }

RECT GetWindowRect(HWND hWnd) {
  const QWidget* widget = detail::WindowRegistry::Instance().Host(hWnd);
  if (!widget) return RECT{};
  const QRect r = widget->geometry();
  return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

bool SetWindowPos(HWND hWnd, int x, int y, int cx, int cy) {
  QWidget* widget = detail::WindowRegistry::Instance().Host(hWnd);
  if (!widget) return false;
  widget->setGeometry(x, y, cx, cy);
  return true;
}

bool ShowWindow(HWND hWnd, bool show) {
  QWidget* widget = detail::WindowRegistry::Instance().Host(hWnd);
  if (!widget) return false;
  widget->setVisible(show);
  return true;
}

CWindowWnd* FindShownWindow(const QString& className) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* host = dynamic_cast<WindowHost*>(widget);
    if (host && host->isVisible() && host->objectName() == className && host->Window()) return host->Window();
  }
  return nullptr;
}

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

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(uMsg, wParam, lParam);
}

LRESULT CWindowWnd::DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CLOSE: DestroyWindow(static_cast<UINT>(wParam)); return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: return Dispatch(WM_CLOSE, 0, 0);
        case SC_MINIMIZE: Minimize(); return 0;
        case SC_MAXIMIZE: Maximize(); return 0;
        case SC_RESTORE: Restore(); return 0;
        default: return 0;
      }
    case WM_NCHITTEST: return HTCLIENT;
    default: (void)lParam; return 0;
  }
}

void CWindowWnd::OnFinalMessage(HWND) {}

void CWindowWnd::HostDeleted() {
  m_widget = nullptr;
  DestroyWindow(IDCANCEL);
}

void CWindowWnd::DestroyWindow(UINT closeCode) {
  if (!m_hWnd) return;
  const HWND hWnd = m_hWnd;
  win::end_modal_loop(hWnd, static_cast<int>(closeCode));
  ReleaseWidget();
  detail::WindowRegistry::Instance().Remove(hWnd);
  win::destroy_window(hWnd);  // the window sees WM_DESTROY
  m_hWnd = nullptr;
  OnFinalMessage(hWnd);  // may delete this
}

}  // namespace dui
