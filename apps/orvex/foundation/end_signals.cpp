// The end signals: a self-pipe read by a socket notifier on the UI thread.
#include "end_signals.h"

#include "app_paths.h"
#include "file_functions.h"
#include "logger.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <cerrno>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT};

int g_pipe[2] = {-1, -1};
// Lock-free, so the handler may touch it.
std::atomic<int> g_signalsSeen{0};
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> g_endSignal{0};

// Only what is safe in a signal handler: a write to the pipe; a second signal takes the default way.
void OnEndSignal(int number) {
  if (g_signalsSeen.fetch_add(1) > 0) {
    std::signal(number, SIG_DFL);
    std::raise(number);
    return;
  }
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
  errno = saved;
}

// The program was asked to end and has not within the grace time (a worker that never returns, say):
// it ends there and then, its working folders removed.
void EndAfter(std::chrono::milliseconds grace, int number) {
  std::thread([grace, number, temp = g_appPaths.tempFolder] {
    std::this_thread::sleep_for(grace);
    g_logger.LogError("[%s--%d]Still running %lld ms after signal %d: ending now", "EndAfter", __LINE__,
                      static_cast<long long>(grace.count()), number);
    g_logger.Close();
    if (!temp.empty()) DeleteFolderTree(temp);
    ::_exit(128 + number);
  }).detach();
}

}  // namespace

bool InstallEndSignals(std::function<void(int signal)> onRequest, std::chrono::milliseconds grace) {
  if (g_pipe[0] >= 0 || !QCoreApplication::instance()) return false;
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onRequest = std::move(onRequest), grace] {
    unsigned char byte = 0;
    while (::read(g_pipe[0], &byte, 1) == 1) {
      if (g_endSignal.exchange(byte) != 0) continue;
      g_logger.LogInfo("[%s-Close_MainProgram-%d]Signal %d: closing the program", "InstallEndSignals", __LINE__,
                       static_cast<int>(byte));
      EndAfter(grace, byte);
      if (onRequest) onRequest(byte);
    }
  });
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : kEndSignals) sigaction(number, &action, nullptr);
  return true;
}

int EndSignal() { return g_endSignal.load(); }
