/*
 * Delivers window messages by handle, from whichever thread sends them. A registry maps each
 * handle to its host, and PostMessage queues an event there. SendMessage dispatches directly on
 * the UI thread; elsewhere it posts an event with a shared reply and blocks until that reply is
 * completed. The registry's map is guarded by a mutex, while the list of modal loops has no lock
 * and is meant for the UI thread, which is why quitting is queued there.
 */
#include <dui/messages.h>
#include <dui/runtime.h>
#include <dui/window.h>

#include "modal_loops.h"
#include "window_host.h"
#include "window_registry.h"

#include <QCoreApplication>
#include <QThread>

namespace dui {

namespace detail {

void SendReply::Complete(LRESULT value) {
  std::lock_guard lock(mutex);
  // The first answer wins, so the Complete(0) from the event's destructor cannot overwrite a
  // result already given.
  if (completed) return;
  completed = true;
  result = value;
  done.notify_all();
}

LRESULT SendReply::Wait() {
  std::unique_lock lock(mutex);
  // The predicate covers a reply completed before the wait began as well as spurious wake-ups.
  done.wait(lock, [this] { return completed; });
  return result;
}

QEvent::Type MessageEvent::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

MessageEvent::MessageEvent(UINT msg, WPARAM wParam, LPARAM lParam, std::shared_ptr<SendReply> reply)
    : QEvent(EventType()), msg(msg), wParam(wParam), lParam(lParam), reply(std::move(reply)) {}

// A message dropped with its window still releases a waiting sender.
MessageEvent::~MessageEvent() {
  if (reply) reply->Complete(0);
}

WindowRegistry& WindowRegistry::Instance() {
  static WindowRegistry registry;
  return registry;
}

HWND WindowRegistry::Register(CWindowWnd*, WindowHost* host) {
  std::lock_guard lock(m_mutex);
  // Handles are numbers from a growing counter, not addresses, so the handle of a closed window
  // does not come to mean a newer one.
  const HWND hWnd = reinterpret_cast<HWND>(m_next);
  m_next += 0x10;
  m_hosts.emplace(hWnd, host);
  return hWnd;
}

void WindowRegistry::Unregister(HWND hWnd) {
  std::lock_guard lock(m_mutex);
  m_hosts.erase(hWnd);
}

bool WindowRegistry::Post(HWND hWnd, QEvent* event) {
  std::lock_guard lock(m_mutex);
  const auto it = m_hosts.find(hWnd);
  if (it == m_hosts.end()) {
    // Post owns the event even on failure. Deleting it also completes its reply.
    delete event;
    return false;
  }
  // Posted while the lock is held, so the host cannot be unregistered between the lookup and the
  // post.
  QCoreApplication::postEvent(it->second, event);
  return true;
}

WindowHost* WindowRegistry::Host(HWND hWnd) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_hosts.find(hWnd);
  return it == m_hosts.end() ? nullptr : it->second;
}

ModalLoops& ModalLoops::Instance() {
  static ModalLoops loops;
  return loops;
}

void ModalLoops::Push(QEventLoop* loop) { m_loops.push_back(loop); }
void ModalLoops::Pop(QEventLoop* loop) { std::erase(m_loops, loop); }

void ModalLoops::QuitAll(int exitCode) {
  for (QEventLoop* loop : m_loops) loop->exit(exitCode);
  // A running main loop (beyond our own modal loops) ends as well.
  if (QThread::currentThread()->loopLevel() > static_cast<int>(m_loops.size())) QCoreApplication::exit(exitCode);
}

}  // namespace detail

bool PostMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return detail::WindowRegistry::Instance().Post(hWnd, new detail::MessageEvent(uMsg, wParam, lParam));
}

LRESULT SendMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (IsUiThread()) {
    WindowHost* host = detail::WindowRegistry::Instance().Host(hWnd);
    if (!host || !host->Window()) return 0;
    return host->Window()->Dispatch(uMsg, wParam, lParam);
  }
  auto reply = std::make_shared<detail::SendReply>();
  if (!detail::WindowRegistry::Instance().Post(hWnd, new detail::MessageEvent(uMsg, wParam, lParam, reply))) return 0;
  return reply->Wait();
}

bool IsWindow(HWND hWnd) { return hWnd && detail::WindowRegistry::Instance().Host(hWnd) != nullptr; }

bool SetTimer(HWND hWnd, UINT id, UINT elapseMs) {
  bool ok = false;
  // The lambda writes to a local by reference, so this relies on RunOnUiThread returning only
  // after the lambda has run.
  RunOnUiThread([&] {
    if (WindowHost* host = detail::WindowRegistry::Instance().Host(hWnd)) ok = host->SetTimer(id, elapseMs);
  });
  return ok;
}

bool KillTimer(HWND hWnd, UINT id) {
  bool ok = false;
  RunOnUiThread([&] {
    if (WindowHost* host = detail::WindowRegistry::Instance().Host(hWnd)) ok = host->KillTimer(id);
  });
  return ok;
}

void PostQuitMessage(int exitCode) {
  // Queued, so the caller's current handler finishes first and the loops are ended on the
  // application's thread.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [exitCode] { detail::ModalLoops::Instance().QuitAll(exitCode); },
      Qt::QueuedConnection);
}

}  // namespace dui
