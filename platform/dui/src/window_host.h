// The Qt widget behind a window: turns Qt events into window messages for its CWindowWnd.
#pragma once
#include <dui/messages.h>

#include <QWidget>

namespace dui {

class CWindowWnd;


class WindowHost : public QWidget {
 public:
  WindowHost(CWindowWnd* window, QWidget* parent, Qt::WindowFlags flags);
  ~WindowHost() override;
  void Detach();
  CWindowWnd* Window() const;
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
  CWindowWnd* m_window;
  QPainter* m_painter = nullptr;
  bool m_nativeSurface = false;
  QRect m_paintRect;
};

}  // namespace dui
