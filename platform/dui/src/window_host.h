#pragma once
// The Qt widget behind a window: turns Qt events into window messages for its CWindowWnd.
#include <dui/messages.h>

#include <QEvent>
#include <QWidget>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

class QTimer;

namespace dui {

class CWindowWnd;

namespace detail {

// Completion of a message sent from another thread; completes with 0 if never handled.
struct SendReply {
  std::mutex mutex;
  std::condition_variable done;
  bool completed = false;
  LRESULT result = 0;
  void Complete(LRESULT value);
  LRESULT Wait();
};

class MessageEvent : public QEvent {
 public:
  static QEvent::Type EventType();
  MessageEvent(UINT msg, WPARAM wParam, LPARAM lParam, std::shared_ptr<SendReply> reply = nullptr);
  ~MessageEvent() override;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  std::shared_ptr<SendReply> reply;
};

}  // namespace detail

class WindowHost : public QWidget {
 public:
  WindowHost(CWindowWnd* window, QWidget* parent, Qt::WindowFlags flags);
  ~WindowHost() override;
  void Detach();
  CWindowWnd* Window() const;
  // The painter of the paint event being handled (WM_PAINT handlers draw with it).
  QPainter* CurrentPainter() const;
  QRect CurrentPaintRect() const;
  bool SetTimer(UINT id, UINT elapseMs);
  bool KillTimer(UINT id);

 protected:
  bool event(QEvent* event) override;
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
  bool focusNextPrevChild(bool next) override;

 private:
  LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  CWindowWnd* m_window;
  QPainter* m_painter = nullptr;
  QRect m_paintRect;
  std::map<UINT, QTimer*> m_timers;
};

}  // namespace dui
