// The local wall-clock time with milliseconds, and the monotonic and system millisecond counts.
#include <win/clock.h>

#include <chrono>
#include <ctime>

namespace win {

LocalTime local_time() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm parts{};
  localtime_r(&now.tv_sec, &parts);
  // tm counts years from 1900 and months from 0; 999,999,999 ns becomes 999 ms, so the
  // milliseconds never reach 1000.
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_wday,
                   parts.tm_hour,        parts.tm_min,     parts.tm_sec,  static_cast<int>(now.tv_nsec / 1'000'000)};
}

// Unaffected by changes to the system's date, so it suits measuring intervals; the value alone is
// no date.
std::uint64_t monotonic_ms() {
  const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

// Follows the system's date, so a later call can return less.
std::uint64_t system_time_ms() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

}  // namespace win
