// Cores from the scheduler's affinity mask, memory from /proc/meminfo.
#include <win/capacity.h>

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

namespace win {

int available_cores() {
  cpu_set_t allowed;
  // Counts only the cores the calling thread may run on, which can be fewer than the machine has.
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
  // hardware_concurrency() may return 0 when it cannot tell.
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

std::size_t available_memory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::size_t kilobytes = 0;
  std::string unit;
  while (meminfo >> key >> kilobytes >> unit) {
    if (key == "MemAvailable:") return kilobytes * 1024;
  }
  return 0;
}

// At least 1, even for no items. With 8 cores, 6 items and memory for 3, the result is 3; an
// unknown memory size (0) or a zero item size drops the memory limit.
int workers_that_fit(std::size_t items, std::size_t bytes_per_item) {
  std::size_t workers = std::min(static_cast<std::size_t>(available_cores()), std::max<std::size_t>(items, 1));
  const std::size_t memory = available_memory();
  if (memory > 0 && bytes_per_item > 0) workers = std::min(workers, std::max<std::size_t>(memory / bytes_per_item, 1));
  return static_cast<int>(workers);
}

}  // namespace win
