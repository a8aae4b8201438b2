// Owners of windows opened without one: the window that opened them.
#include "window_owner.h"

#include "window_host.h"
#include "window_registry.h"

#include <win/messages.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace dui::detail {

namespace {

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
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || widget->parentWidget() || !TakesAnOwner(widget)) return false;
    QWindow* handle = widget->windowHandle();
    if (!handle || handle->transientParent()) return false;
    QWidget* owner = OwnerOf(widget);
    if (!owner) owner = ImplicitOwner();
    if (owner && owner != widget && owner->windowHandle()) handle->setTransientParent(owner->windowHandle());
    return false;
  }
};

}  // namespace

QWidget* ImplicitOwner() {
  QWidget* modal = InnermostModalWindow();
  if (!modal) return nullptr;
  QWidget* active = QApplication::activeWindow();
  if (active && active->isVisible() && active->windowType() != Qt::Popup && IsOwnedBy(active, modal)) return active;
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

void InstallOwnerRule() {
  QCoreApplication::instance()->installEventFilter(new OwnerRule(QCoreApplication::instance()));
}

}  // namespace dui::detail
