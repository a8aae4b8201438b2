// The main program's logger: one plain-text log file per day.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

// One plain-text log per day. ERROR and INFO write a time-stamped line, DEBUG writes nothing.
// Every message starts "[%s--%d]" with the caller's function name and line, a convention
// of the whole program.
class CLogger {
 public:
  static constexpr std::size_t kErrorMessageSize = 1024;
  static constexpr std::size_t kInfoMessageSize = 4096;

  // file_name_format takes the local year, month and day ("%d-%d-%d.log").
  explicit CLogger(std::string file_name_format = "%d-%d-%d.log", std::size_t info_message_size = kInfoMessageSize);
  ~CLogger();
  CLogger(const CLogger&) = delete;
  CLogger& operator=(const CLogger&) = delete;

  // folder ends with a '/'. Creates its last level when missing. The file name is fixed
  // for the whole run, so a run that passes midnight keeps the file of the day it started.
  bool Open(const char* folder);
  bool LogError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool LogInfo(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool LogDebug(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool Close();

 private:
  bool write_line(const char* level, std::size_t message_size, const char* format, va_list args);

  const std::string file_name_format_;
  const std::size_t info_message_size_;
  std::mutex mutex_;  // keeps each line whole when many threads log at once
  bool enabled_ = false;
  std::FILE* file_ = nullptr;
};

// The main program's logger.
extern CLogger g_logger;
