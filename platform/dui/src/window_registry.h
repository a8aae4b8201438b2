// The Qt widget of each live window, by handle (the handles themselves are platform/win's).
#pragma once
#include <dui/messages.h>

#include <mutex>
#include <unordered_map>

namespace dui {

class WindowHost;

namespace detail {

class WindowRegistry {
 public:
  static WindowRegistry& Instance();
  void Add(HWND hWnd, WindowHost* host);
  void Remove(HWND hWnd);
  WindowHost* Host(HWND hWnd) const;

 private:
  mutable std::mutex m_mutex;
  std::unordered_map<HWND, WindowHost*> m_hosts;
};

}  // namespace detail
}  // namespace dui
