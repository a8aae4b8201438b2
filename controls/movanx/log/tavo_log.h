// The log file of the video control and the screen recorder: one line per call, stamped with the
// local time, written whole by any number of threads.
#pragma once

#include <mutex>

#include <win/clock.h>

class TavoLog {
 public:
  using Clock = win::LocalTime (*)();

  explicit TavoLog(Clock clock = win::local_time) : clock_(clock) {}
  virtual ~TavoLog();
  TavoLog(const TavoLog&) = delete;
  TavoLog& operator=(const TavoLog&) = delete;

  // Closes the current file; with a path, starts that file empty. A file that cannot be opened
  // leaves the log without one, silently.
  void Open(const char16_t* path);
  // One line from a printf format; dropped without a file. A NULL log is allowed.
  static void Print(TavoLog* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  void close_file();
  void write_line(const char* line, std::size_t length);

  int fd_ = -1;
  Clock clock_;
  std::mutex lock_;
};
