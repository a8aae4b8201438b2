// The window's Qt widget: painting, mouse, wheel, key, focus and close events turned into window messages.
#include "window_host.h"

#include <utility>

#include <dui/runtime.h>
#include <dui/window.h>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>

namespace dui {

namespace {
// A mouse button or modifier outside these five adds no bit. Left button with Shift held gives
// MK_LBUTTON | MK_SHIFT = 1 | 4 = 5.
WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  WPARAM keys = 0;
  if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
  if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) keys |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) keys |= MK_CONTROL;
  return keys;
}

// Each coordinate keeps only its low 16 bits, x in the low word. A screen x of -5 travels as
// 0xFFFB, so a handler must read the words as signed.
LPARAM PointParam(QPoint p) { return MAKELPARAM(p.x(), p.y()); }

// A hit that is no border, HTCAPTION included, gives empty edges, which mouseMoveEvent takes as no
// resize.
Qt::Edges EdgesOfHit(LRESULT hit) {
  switch (hit) {
    case HTLEFT: return Qt::LeftEdge;
    case HTRIGHT: return Qt::RightEdge;
    case HTTOP: return Qt::TopEdge;
    case HTBOTTOM: return Qt::BottomEdge;
    case HTTOPLEFT: return Qt::TopEdge | Qt::LeftEdge;
    case HTTOPRIGHT: return Qt::TopEdge | Qt::RightEdge;
    case HTBOTTOMLEFT: return Qt::BottomEdge | Qt::LeftEdge;
    case HTBOTTOMRIGHT: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
  }
}
}  // namespace

WindowHost::WindowHost(CWindowWnd* window, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_window(window) {
  // Without tracking, Qt reports moves only while a button is down, and WM_MOUSEMOVE would miss
  // plain hovering.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Does nothing after Detach(). Otherwise the pointer is cleared first, so whatever HostDeleted()
// sets off can send no message back through this half-destroyed widget.
WindowHost::~WindowHost() {
  // Deleted with the window that owns it, as an owned window is: its window goes too.
  if (CWindowWnd* window = std::exchange(m_window, nullptr)) window->HostDeleted();
}

// From here Send() answers 0, so the hide event and others arriving before the deferred delete
// reach no window object.
void WindowHost::Detach() { m_window = nullptr; }

CWindowWnd* WindowHost::Window() const { return m_window; }
// Held in a QPointer, so it turns null if the owner is deleted first.
void WindowHost::SetGivenOwner(QWidget* owner) { m_givenOwner = owner; }
QWidget* WindowHost::GivenOwner() const { return m_givenOwner; }

void WindowHost::ShowSoon() {
  m_showPending = true;
  // The queued call has this widget as its context, so Qt drops it if the widget is deleted before
  // the loop runs.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (m_showPending) show();
      },
      Qt::QueuedConnection);
}

// Showing and hiding both pass through here, which cancels a pending ShowSoon().
void WindowHost::setVisible(bool visible) {
  m_showPending = false;
  QWidget::setVisible(visible);
}
QPainter* WindowHost::CurrentPainter() const { return m_painter; }
QRect WindowHost::CurrentPaintRect() const { return m_paintRect; }

// A handler may destroy its window during the call. ReleaseWidget() detaches this widget and
// deletes it later, so the calling event code can finish and its further sends return 0.
LRESULT WindowHost::Send(UINT msg, WPARAM wParam, LPARAM lParam) {
  return m_window ? m_window->Dispatch(msg, wParam, lParam) : 0;
}

void WindowHost::BecomeNativeSurface() {
  m_nativeSurface = true;
  setAttribute(Qt::WA_NativeWindow);
  setAttribute(Qt::WA_PaintOnScreen);
  setAttribute(Qt::WA_NoSystemBackground);
}

// A null engine together with WA_PaintOnScreen tells Qt that the drawing is done outside its paint
// system.
QPaintEngine* WindowHost::paintEngine() const { return m_nativeSurface ? nullptr : QWidget::paintEngine(); }

void WindowHost::paintEvent(QPaintEvent* event) {
  if (m_nativeSurface) return;
  QPainter painter(this);
  // WA_OpaquePaintEvent promises Qt that the whole area gets painted; this fill keeps the promise
  // where the WM_PAINT handler draws nothing.
  painter.fillRect(event->rect(), Qt::white);
  // Points at a local, so it holds only during the WM_PAINT call and is cleared before the painter
  // goes.
  m_painter = &painter;
  m_paintRect = event->rect();
  Send(WM_PAINT);
  m_painter = nullptr;
}

void WindowHost::resizeEvent(QResizeEvent*) { SendSize(); }

void WindowHost::SendSize() {
  // The window is asked first because Maximize() may only set a geometry, which Qt's own state
  // does not show as maximised.
  const bool maximized = m_window ? m_window->IsMaximized() : isMaximized();
  const WPARAM kind = isMinimized() ? SIZE_MINIMIZED : maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
  Send(WM_SIZE, kind, MAKELPARAM(width(), height()));
}

void WindowHost::mousePressEvent(QMouseEvent* event) {
  const QPoint local = event->position().toPoint();
  if (event->button() == Qt::LeftButton && isWindow()) {
    // The hit test takes screen coordinates, unlike the button messages below, which take widget
    // ones.
    const LRESULT hit = Send(WM_NCHITTEST, 0, PointParam(mapToGlobal(local)));
    // A press taken as a frame drag sends no WM_LBUTTONDOWN; mouseReleaseEvent likewise drops the
    // release that ends it.
    if (m_frameDrag.Press(hit, event->globalPosition().toPoint())) return;
  }
  const WPARAM keys = MouseKeys(event->buttons(), event->modifiers());
  if (event->button() == Qt::LeftButton)
    Send(WM_LBUTTONDOWN, keys, PointParam(local));
  else if (event->button() == Qt::RightButton)
    Send(WM_RBUTTONDOWN, keys, PointParam(local));
}

void WindowHost::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && m_frameDrag.Release()) return;
  // Qt leaves the released button out of buttons(), so WM_LBUTTONUP comes without MK_LBUTTON.
  const WPARAM keys = MouseKeys(event->buttons(), event->modifiers());
  const QPoint local = event->position().toPoint();
  if (event->button() == Qt::LeftButton)
    Send(WM_LBUTTONUP, keys, PointParam(local));
  else if (event->button() == Qt::RightButton)
    Send(WM_RBUTTONUP, keys, PointParam(local));
}

void WindowHost::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends this event in place of the second press, so other buttons are handled as a plain
  // press.
  if (event->button() != Qt::LeftButton) return mousePressEvent(event);
  Send(WM_LBUTTONDBLCLK, MouseKeys(event->buttons(), event->modifiers()), PointParam(event->position().toPoint()));
}

void WindowHost::mouseMoveEvent(QMouseEvent* event) {
  const LRESULT drag = m_frameDrag.Move(event->globalPosition().toPoint(), event->buttons() & Qt::LeftButton);
  // The window manager carries out the move from here; windowHandle() is null until the native
  // window exists.
  if (drag == HTCAPTION && windowHandle()) windowHandle()->startSystemMove();
  if (const Qt::Edges edges = EdgesOfHit(drag); edges && windowHandle()) windowHandle()->startSystemResize(edges);
  Send(WM_MOUSEMOVE, MouseKeys(event->buttons(), event->modifiers()), PointParam(event->position().toPoint()));
}

void WindowHost::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0) return;
  const WPARAM keys = MouseKeys(event->buttons(), event->modifiers());
  // The cast keeps the sign within 16 bits: -120 becomes 0xFF88, and with MK_CONTROL (8) the
  // result is 0xFF880008.
  const WPARAM wParam = (static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16) | keys;
  Send(WM_MOUSEWHEEL, wParam, PointParam(event->globalPosition().toPoint()));
}

void WindowHost::leaveEvent(QEvent*) { Send(WM_MOUSELEAVE); }

void WindowHost::keyPressEvent(QKeyEvent* event) {
  const WPARAM vk = VirtualKeyFromQt(event->key());
  if (vk) Send(WM_KEYDOWN, vk, 0);
  // Control characters such as Enter's carriage return are not printable, so they arrive as
  // WM_KEYDOWN alone.
  for (const QChar ch : event->text())
    if (ch.isPrint()) Send(WM_CHAR, ch.unicode(), 0);
}

void WindowHost::keyReleaseEvent(QKeyEvent* event) {
  const WPARAM vk = VirtualKeyFromQt(event->key());
  if (vk) Send(WM_KEYUP, vk, 0);
}

void WindowHost::focusInEvent(QFocusEvent*) { Send(WM_SETFOCUS); }
void WindowHost::focusOutEvent(QFocusEvent*) { Send(WM_KILLFOCUS); }

// The desktop's close request is the system menu's Close.
void WindowHost::closeEvent(QCloseEvent* event) {
  // Ignoring the event stops Qt from hiding the widget itself; the window goes only if its
  // handlers let WM_SYSCOMMAND lead on to DestroyWindow().
  event->ignore();
  Send(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void WindowHost::contextMenuEvent(QContextMenuEvent* event) { Send(WM_CONTEXTMENU, 0, PointParam(event->globalPos())); }

void WindowHost::showEvent(QShowEvent*) { Send(WM_SHOWWINDOW, 1, 0); }
void WindowHost::hideEvent(QHideEvent*) { Send(WM_SHOWWINDOW, 0, 0); }

// The frame's active look follows the window's activation (the window draws its own frame).
// A window maximised or restored in its own place is told so as if it had been sized.
void WindowHost::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isWindow()) Send(WM_NCACTIVATE, isActiveWindow() ? 1 : 0, 0);
  // A state set before the first show, as Maximize() does on a hidden window, sends no WM_SIZE
  // from here.
  if (event->type() == QEvent::WindowStateChange && isWindow() && isVisible()) SendSize();
  QWidget::changeEvent(event);
}

// Tab moves between the window's controls, not between Qt widgets.
bool WindowHost::focusNextPrevChild(bool) { return false; }

}  // namespace dui
