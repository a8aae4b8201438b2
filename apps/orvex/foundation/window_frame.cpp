// Shared frame handlers and drawing helpers.
#include "window_frame.h"

#include <dui/control.h>
#include <dui/paint_manager.h>

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>

// Places maximised windows, sorts caption points from client points, switches lists of controls
// and scales painters to physical units. The two message handlers take the raw lParam: one reads
// it as a pointer to the size record and passes that on to be filled, the other as a packed screen
// point. They keep no state between calls, so the result depends on the window, skin or device
// handed in.
void FillMaximizedPlacement(dui::MINMAXINFO& info, const QRect& monitor, const QRect& workArea) {
  // Work areas come in desktop coordinates, the placement is relative to the monitor: a monitor at
  // x 1920 with a work area from (1920, 30) gives (0, 30).
  const QRect moved = workArea.translated(-monitor.left(), -monitor.top());
  info.ptMaxPosition = {moved.left(), moved.top()};
  info.ptMaxSize = {moved.width(), moved.height()};
}

LRESULT OnGetMinMaxInfo(QWidget* window, LPARAM lParam, bool& bHandled) {
  bHandled = false;
  QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  auto* info = reinterpret_cast<dui::MINMAXINFO*>(lParam);
  if (screen && info) FillMaximizedPlacement(*info, screen->geometry(), screen->availableGeometry());
  return 0;
}

LRESULT CaptionHitTest(QWidget* window, const dui::CPaintManagerUI& manager, LPARAM lParam, bool noControlIsCaption) {
  if (!window) return dui::HTCLIENT;
  // The skin's rectangles and FindControl work in window coordinates, so the screen point is
  // converted first.
  const QPoint local = window->mapFromGlobal(QPoint(dui::GET_X_LPARAM(lParam), dui::GET_Y_LPARAM(lParam)));
  const RECT client = manager.GetClientRect();
  const RECT caption = manager.GetCaptionRect();
  // The caption's left and right are margins, not coordinates: with a client from 0 to 800, left
  // 10 and right 100, the band covers x 10 to 699.
  const bool inCaption = local.x() >= client.left + caption.left && local.x() < client.right - caption.right &&
                         local.y() >= caption.top && local.y() < caption.bottom;
  if (!inCaption) return dui::HTCLIENT;
  dui::CControlUI* control = manager.FindControl(POINT{local.x(), local.y()});
  if (!control) return noControlIsCaption ? dui::HTCAPTION : dui::HTCLIENT;
  const QString kind = control->GetClass();
  if (kind == u"ButtonUI" || kind == u"OptionUI" || kind == u"TextUI") return dui::HTCLIENT;
  return dui::HTCAPTION;
}

void SetControlsEnabled(std::vector<dui::CControlUI*> controls, bool enable) {
  for (dui::CControlUI* control : controls)
    if (control) control->SetEnabled(enable);
}

void SetIsotropicMapping(QPainter& painter, float factor) {
  const QPaintDevice* device = painter.device();
  if (!device) return;
  const int windowWidth = static_cast<int>(static_cast<float>(device->widthMM()) * 100.0f);
  const int windowHeight = static_cast<int>(static_cast<float>(device->heightMM()) * 100.0f);
  const int viewportWidth = static_cast<int>(static_cast<float>(device->width()) * factor);
  const int viewportHeight = static_cast<int>(static_cast<float>(device->height()) * factor);
  // A device that reports no physical size would otherwise cause a division by zero below.
  if (windowWidth <= 0 || windowHeight <= 0) return;
  // Isotropic: the direction with fewer pixels per unit sets the scale for both.
  const double scale =
      std::min(static_cast<double>(viewportWidth) / windowWidth, static_cast<double>(viewportHeight) / windowHeight);
  // A device of 210 x 297 mm and 2100 x 2970 pixels gets a window of 21000 x 29700 units; factor 1
  // gives scale 0.1 and a viewport of 2100 x 2970, factor 2 doubles it.
  painter.setWindow(0, 0, windowWidth, windowHeight);
  painter.setViewport(0, 0, static_cast<int>(windowWidth * scale), static_cast<int>(windowHeight * scale));
}
