// platform/win's loop contract on Qt: the GUI thread's loops are QEventLoops, woken by queued
// calls, with a single-shot timer for the next window timer; other threads keep the plain driver.
#include <dui/messages.h>
#include <dui/runtime.h>

#include <win/message_backend.h>

#include "window_owner.h"

#include <QApplication>
#include <QGuiApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <vector>

namespace dui {

namespace {

class QtLoopDriver final : public win::LoopDriver {
 public:
  QtLoopDriver() {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Pump(); });
  }
  ~QtLoopDriver() override { *m_alive = false; }

  // From any thread: one queued pump at a time is enough.
  void wake() override {
    if (m_wakePending.exchange(true)) return;
    std::weak_ptr<std::atomic<bool>> alive = m_alive;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive] {
          const auto token = alive.lock();
          if (token && *token) Pump();
        },
        Qt::QueuedConnection);
  }

  void run(const win::LoopFrame& frame) override {
    QEventLoop loop;
    m_frames.push_back({&frame, &loop});
    Pump();
    if (!win::loop_ended(frame)) loop.exec();
    std::erase_if(m_frames, [&](const Running& running) { return running.frame == &frame; });
  }

 private:
  struct Running {
    const win::LoopFrame* frame;
    QEventLoop* loop;
  };

  void Pump() {
    m_wakePending = false;
    const auto delay = win::pump_messages();
    if (delay)
      m_timer.start(static_cast<int>(std::min<long long>(delay->count(), 24LL * 3600 * 1000)));
    else
      m_timer.stop();
    for (const Running& running : m_frames)
      if (win::loop_ended(*running.frame)) running.loop->exit();
  }

  QTimer m_timer;
  std::atomic<bool> m_wakePending{false};
  std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
  std::vector<Running> m_frames;
};

class QtLoopBackend final : public win::LoopBackend {
 public:
  std::unique_ptr<win::LoopDriver> make_driver() override {
    if (IsUiThread()) return std::make_unique<QtLoopDriver>();
    return win::make_plain_loop_driver();
  }
};

// Every key of the GUI thread passes the keyboard filters (the thread keyboard hook) first.
class KeyboardFilterHook : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A key reaches its top-level window once before it goes to the widgets: filter it there.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched->isWindowType()) {
      auto* key = static_cast<QKeyEvent*>(event);
      const WPARAM vk = VirtualKeyFromQt(key->key());
      const bool release = event->type() == QEvent::KeyRelease;
      const LPARAM flags = (key->isAutoRepeat() ? 1 : 0) | (release ? static_cast<LPARAM>(0x80000000u) : 0);
      if (vk && win::filter_keyboard(release ? WM_KEYUP : WM_KEYDOWN, vk, flags)) return true;
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void InstallMessageBackend() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The program ends by its own quit message, not because its last window closed (a splash
    // closes before the main window opens).
    QGuiApplication::setQuitOnLastWindowClosed(false);
    win::install_loop_backend(std::make_shared<QtLoopBackend>());
    win::attach_loop_driver();
    QCoreApplication::instance()->installEventFilter(new KeyboardFilterHook(QCoreApplication::instance()));
    detail::InstallOwnerRule();
  });
}

}  // namespace dui
