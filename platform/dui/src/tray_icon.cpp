// The tray icon and its balloon through QSystemTrayIcon.
#include <dui/runtime.h>

#include <QPixmap>
#include <QSystemTrayIcon>

namespace dui {

// Puts an icon in the system tray and reports its activation to a window as a posted message. The
// icon exists only between Add and Remove; adding again replaces it, and destruction removes it.
struct CTrayIcon::Impl {
  std::unique_ptr<QSystemTrayIcon> icon;
};

CTrayIcon::CTrayIcon() : d(std::make_unique<Impl>()) {}
CTrayIcon::~CTrayIcon() { Remove(); }

bool CTrayIcon::Add(HWND notifyWindow, UINT callbackMessage, const QImage& icon, const QString& tip) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  d->icon = std::make_unique<QSystemTrayIcon>(QIcon(QPixmap::fromImage(icon)));
  d->icon->setToolTip(tip);
  QObject::connect(d->icon.get(), &QSystemTrayIcon::activated, [notifyWindow, callbackMessage](auto reason) {
    // lParam carries Qt's activation reason; wParam is always 0.
    PostMessage(notifyWindow, callbackMessage, 0, static_cast<LPARAM>(reason));
  });
  d->icon->show();
  return true;
}

bool CTrayIcon::ShowBalloon(const QString& title, const QString& text, int timeoutMs) {
  if (!d->icon) return false;
  // Longer titles and texts are cut to 63 and 255 units.
  d->icon->showMessage(title.left(63), text.left(255), QSystemTrayIcon::Information, timeoutMs);
  return true;
}

void CTrayIcon::Remove() { d->icon.reset(); }
bool CTrayIcon::IsAdded() const { return d->icon != nullptr; }

}  // namespace dui
