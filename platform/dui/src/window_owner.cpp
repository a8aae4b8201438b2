// Owners of windows opened without one: the window that opened them.
#include "window_owner.h"

#include "window_host.h"
#include "window_registry.h"

#include <win/messages.h>

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace dui::detail {

namespace {

// The window the user last met: the last one activated or shown, whichever came later (one shown
// without taking the keyboard, such as the task list, is still what the user looks at).
QPointer<QWidget> g_lastMet;

// The owner activation was passed to and that has not become active yet. A window manager falls back
// to an owner only when it saw the closed window focused: an owner that closes in turn before its
// activation arrives (a tool closing after its message box) would otherwise leave no window active.
QPointer<QWidget> g_activationPassedTo;

QWidget* InnermostModalWindow() {
  for (HWND hWnd : win::running_modal_windows()) {
    QWidget* widget = WindowRegistry::Instance().Host(hWnd);
    if (widget && widget->isVisible()) return widget->window();
  }
  return nullptr;
}

bool IsOwnedBy(const QWidget* window, const QWidget* owner) {
  // A chain of owners is short; the bound only guards against a cycle.
  for (int depth = 0; window && depth < 32; ++depth, window = OwnerOf(window)) {
    if (window == owner) return true;
  }
  return false;
}

// Window types the X11 window manager is told the owner of (WM_TRANSIENT_FOR); a main window is none.
bool TakesAnOwner(const QWidget* widget) {
  const Qt::WindowType type = widget->windowType();
  return type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
}

class OwnerRule : public QObject {
 public:
  using QObject::QObject;

 protected:
  // The show event comes before the native window is mapped, which is when its owner is read.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::WindowActivate) || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow()) return false;
    if (type == QEvent::Show) GiveOwner(widget);
    if (type == QEvent::WindowActivate) g_activationPassedTo = nullptr;
    if (MeetsTheUser(widget)) g_lastMet = widget;
    return false;
  }

 private:
  static void GiveOwner(QWidget* widget) {
    if (widget->parentWidget() || !TakesAnOwner(widget)) return;
    QWindow* handle = widget->windowHandle();
    if (!handle || handle->transientParent()) return;
    QWidget* owner = OwnerOf(widget);
    if (!owner) owner = ImplicitOwner();
    if (owner && owner != widget && owner->windowHandle()) handle->setTransientParent(owner->windowHandle());
  }

 public:
  static bool MeetsTheUser(const QWidget* widget) {
    const Qt::WindowType type = widget->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen &&
           !widget->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
  }
};

}  // namespace

QWidget* ImplicitOwner() {
  QWidget* modal = InnermostModalWindow();
  if (!modal) return nullptr;
  QWidget* met = g_lastMet.data();
  if (met && met->isVisible() && IsOwnedBy(met, modal)) return met;
  return modal;
}

QWidget* OwnerOf(const QWidget* widget) {
  if (!widget) return nullptr;
  if (QWidget* parent = widget->parentWidget()) return parent->window();
  if (const auto* host = dynamic_cast<const WindowHost*>(widget))
    if (QWidget* owner = host->GivenOwner()) return owner;
  const QWindow* handle = widget->windowHandle();
  const QWindow* transient = handle ? handle->transientParent() : nullptr;
  if (!transient) return nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->windowHandle() == transient) return window;
  }
  return nullptr;
}

void NoteShown(QWidget* window) {
  if (window && window->isWindow() && OwnerRule::MeetsTheUser(window)) g_lastMet = window;
}

void PassActivationOn(QWidget* closing) {
  if (!closing || !closing->isWindow()) return;
  if (!closing->isActiveWindow() && closing != g_activationPassedTo) return;
  QWidget* owner = OwnerOf(closing);
  if (!owner || owner == closing || !owner->isVisible()) return;
  g_activationPassedTo = owner;
  // After the closing window is hidden, so that the owner is asked last.
  QTimer::singleShot(0, owner, [owner] {
    if (owner->isVisible()) owner->activateWindow();
  });
}

void InstallOwnerRule() {
  QCoreApplication::instance()->installEventFilter(new OwnerRule(QCoreApplication::instance()));
}

}  // namespace dui::detail
