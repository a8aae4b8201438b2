// The logger behind TUL_Log_*: one file, lines prefixed with the local time to the
// millisecond, written whole by any number of threads.
#pragma once

#include <cstdarg>
#include <mutex>

#include <win/clock.h>

// Named as its callers know it; they only hold pointers to it.
struct CLog {
 public:
  enum class Mode {
    overwrite,
    append
  };
  using Clock = win::LocalTime (*)();

  // A file that cannot be opened gives a logger that accepts every line and writes nothing.
  CLog(const char* path, Mode mode, Clock clock = win::local_time);
  ~CLog();
  CLog(const CLog&) = delete;
  CLog& operator=(const CLog&) = delete;

  bool is_open() const { return fd_ >= 0; }

  // One line from a wide format; 0, or 4 when the buffer for a long text cannot be had.
  int print(const char16_t* format, va_list args);

 private:
  void write_line(const char16_t* line, std::size_t length);

  int fd_ = -1;
  Clock clock_;
  std::mutex write_mutex_;
};
