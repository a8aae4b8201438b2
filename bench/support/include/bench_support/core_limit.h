// Restricts the calling thread, and the threads it starts, to its first cores for a scope.
#pragma once

#include <sched.h>

namespace bench_support {

class CoreLimit {
 public:
  // 0 keeps every core.
  explicit CoreLimit(int cores) {
    sched_getaffinity(0, sizeof saved_, &saved_);
    if (cores <= 0) return;
    cpu_set_t limited;
    CPU_ZERO(&limited);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &limited);
        ++taken;
      }
    }
    sched_setaffinity(0, sizeof limited, &limited);
  }
  ~CoreLimit() { sched_setaffinity(0, sizeof saved_, &saved_); }
  CoreLimit(const CoreLimit&) = delete;
  CoreLimit& operator=(const CoreLimit&) = delete;

 private:
  cpu_set_t saved_;
};

}  // namespace bench_support
