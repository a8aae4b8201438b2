// Runs part of a test in a child process under a resident-memory and time limit, so a
// loader that would exhaust the machine or never return fails the test instead. The
// limit is watched from outside on the resident memory the child adds to what it shares
// with the parent at the fork (caches the parent holds are not the body's), not set on
// its address space: sanitizer builds reserve terabytes of address space up front.
#pragma once
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace test_support {

struct BoundedRun {
  enum class End {
    exited,       // code holds the body's result
    crashed,      // ended by a signal of its own
    over_memory,  // killed past the memory limit
    over_time,    // killed past the time limit
  };
  End end = End::crashed;
  int code = -1;
  long peak_mb = 0;  // added to the parent's resident memory
};

inline const char* end_name(BoundedRun::End end) {
  switch (end) {
    case BoundedRun::End::exited: return "exited";
    case BoundedRun::End::crashed: return "crashed";
    case BoundedRun::End::over_memory: return "killed past the memory limit";
    case BoundedRun::End::over_time: return "killed past the time limit";
  }
  return "?";
}

// How test frameworks print an end.
inline void PrintTo(BoundedRun::End end, std::ostream* out) { *out << end_name(end); }

// Resident memory of a process in MiB, -1 once it is gone.
inline long resident_mb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10) / 1024;
  return -1;
}

// Called with the child's id while it runs, until it returns true: to act on the child
// at the right moment (cut a file it holds open...).
using ChildWatch = std::function<bool(pid_t child)>;

// body returns an int from 0 to 255 (a library's error code); it runs in a forked child.
template <class Body>
BoundedRun run_bounded(Body&& body, long max_mb, std::chrono::milliseconds max_time, ChildWatch watch = {}) {
  std::fflush(nullptr);
  const long shared_mb = resident_mb(getpid());
  const pid_t child = fork();
  if (child == 0) _exit(static_cast<int>(body()) & 0xFF);
  BoundedRun result;
  if (child < 0) return result;
  const auto deadline = std::chrono::steady_clock::now() + max_time;
  for (;;) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      if (WIFEXITED(status)) {
        result.end = BoundedRun::End::exited;
        result.code = WEXITSTATUS(status);
      }
      return result;
    }
    if (watch && watch(child)) watch = {};
    const long added = resident_mb(child) - shared_mb;
    if (added > result.peak_mb) result.peak_mb = added;
    const bool over_memory = added > max_mb;
    if (over_memory || std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      result.end = over_memory ? BoundedRun::End::over_memory : BoundedRun::End::over_time;
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace test_support
