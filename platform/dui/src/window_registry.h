#pragma once
// Live windows by handle. Handles are never reused, so a stale handle simply finds nothing.
#include <dui/messages.h>

#include <QPointer>
#include <memory>
#include <mutex>
#include <unordered_map>

class QEvent;

namespace dui {

class CWindowWnd;
class WindowHost;

namespace detail {

class WindowRegistry {
 public:
  static WindowRegistry& Instance();
  HWND Register(CWindowWnd* window, WindowHost* host);
  void Unregister(HWND hWnd);
  // Posts event to the window's widget while it is registered; takes ownership either way.
  bool Post(HWND hWnd, QEvent* event);
  WindowHost* Host(HWND hWnd) const;

 private:
  mutable std::mutex m_mutex;
  std::uintptr_t m_next = 0x1000;
  std::unordered_map<HWND, WindowHost*> m_hosts;
};

}  // namespace detail
}  // namespace dui
