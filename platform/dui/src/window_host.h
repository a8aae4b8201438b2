// The Qt widget behind a window: turns Qt events into window messages for its CWindowWnd.
#pragma once
#include <dui/messages.h>

#include "frame_drag.h"

#include <QPointer>
#include <QWidget>

namespace dui {

class CWindowWnd;

class WindowHost : public QWidget {
 public:
  WindowHost(CWindowWnd* window, QWidget* parent, Qt::WindowFlags flags);
  ~WindowHost() override;
  void Detach();
  CWindowWnd* Window() const;
  // The window that opened this one when it was made without an owner (see window_owner.h).
  void SetGivenOwner(QWidget* owner);
  QWidget* GivenOwner() const;
  // Shows the window once the thread is back in its loop, unless it was shown or hidden before: a
  // window made visible and then run modally at once is shown a single time, as a modal window (a
  // window manager may lose the state of a window shown, hidden and shown again at once).
  void ShowSoon();
  void setVisible(bool visible) override;
  // A child window a renderer draws into: Qt neither paints nor erases it, so the picture stays.
  void BecomeNativeSurface();
  // The painter of the paint event being handled (WM_PAINT handlers draw with it).
  QPainter* CurrentPainter() const;
  QRect CurrentPaintRect() const;

 protected:
  QPaintEngine* paintEngine() const override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  // WM_SIZE with the window's state and size.
  void SendSize();
  CWindowWnd* m_window;
  QPointer<QWidget> m_givenOwner;
  bool m_showPending = false;
  QPainter* m_painter = nullptr;
  bool m_nativeSurface = false;
  QRect m_paintRect;
  FrameDrag m_frameDrag;
};

}  // namespace dui
