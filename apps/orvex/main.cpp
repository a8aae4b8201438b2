// The main program.
#include "program_main.h"

#if defined(__SANITIZE_ADDRESS__)
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <thread>

namespace {
std::ptrdiff_t thread_count() {
  std::error_code error;
  const std::filesystem::directory_iterator tasks("/proc/self/task", error);
  return error ? 0 : std::distance(tasks, std::filesystem::directory_iterator());
}

// LeakSanitizer checks once the static destructors have run. Qt waits there for its own threads
// (its thread pool's, its bus connection's), which then still run their thread-exit code that
// frees their thread data: a check in that moment reports it as leaked. Registered before Qt makes
// those threads, this runs after their destructors and waits until no thread has ended for a
// while (other libraries' workers live on to the end).
void let_ending_threads_end() {
  constexpr int kQuietPolls = 20;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  std::ptrdiff_t last = thread_count();
  for (int quiet = 0; quiet < kQuietPolls && std::chrono::steady_clock::now() < limit;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::ptrdiff_t now = thread_count();
    quiet = now == last ? quiet + 1 : 0;
    last = now;
  }
}
}  // namespace
#endif

int main(int argc, char** argv) {
#if defined(__SANITIZE_ADDRESS__)
  std::atexit(let_ending_threads_end);
#endif
  return RunProgram(argc, argv);
}
