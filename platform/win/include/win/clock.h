// Clocks: the local wall-clock time with milliseconds, and a monotonic millisecond count.
#pragma once

#include <cstdint>

namespace win {

struct LocalTime {
  int year;
  int month;        // 1 to 12
  int day;          // 1 to 31
  int day_of_week;  // 0 Sunday to 6 Saturday
  int hour;
  int minute;
  int second;
  int millisecond;
};

LocalTime local_time();

// Milliseconds since an arbitrary start; never goes back when the wall clock is changed.
std::uint64_t monotonic_ms();

// Milliseconds since 1970-01-01 UTC.
std::uint64_t system_time_ms();

}  // namespace win
