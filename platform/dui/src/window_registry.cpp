// The handle-to-widget table of live windows, shared by every thread under one lock.
#include "window_registry.h"

namespace dui::detail {

WindowRegistry& WindowRegistry::Instance() {
  static WindowRegistry registry;
  return registry;
}

void WindowRegistry::Add(HWND hWnd, WindowHost* host) {
  std::lock_guard lock(m_mutex);
  m_hosts[hWnd] = host;
}

void WindowRegistry::Remove(HWND hWnd) {
  std::lock_guard lock(m_mutex);
  m_hosts.erase(hWnd);
}

WindowHost* WindowRegistry::Host(HWND hWnd) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_hosts.find(hWnd);
  return it == m_hosts.end() ? nullptr : it->second;
}

}  // namespace dui::detail
