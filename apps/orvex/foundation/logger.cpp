// Opening the day's log file and writing its time-stamped ERROR and INFO lines under one lock.
#include "logger.h"

#include <cerrno>
#include <cstdarg>
#include <vector>

#include <sys/stat.h>

#include <win/clock.h>

CLogger g_logger;

namespace {

// Paths longer than this are refused rather than cut, so a line never lands in a stranger file.
constexpr std::size_t kMaxPathBytes = 255;

bool folder_exists(const char* folder) {
  struct stat info {};
  return ::stat(folder, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

CLogger::CLogger(std::string file_name_format, std::size_t info_message_size)
    : file_name_format_(std::move(file_name_format)), info_message_size_(info_message_size) {}

CLogger::~CLogger() {
  if (file_ != nullptr) std::fclose(file_);
}

bool CLogger::Open(const char* folder) {
  std::lock_guard lock(mutex_);
  if (!folder_exists(folder) && ::mkdir(folder, 0700) != 0) {
    std::printf("Problem creating directory:%s,GLE = %d\n", folder, errno);
    enabled_ = false;
    return false;
  }

  const win::LocalTime today = win::local_time();
  char name[64] = {};
  std::snprintf(name, sizeof name, file_name_format_.c_str(), today.year, today.month, today.day);
  const std::string path = std::string(folder) + name;

  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (path.size() <= kMaxPathBytes) file_ = std::fopen(path.c_str(), "a");
  // Logging is on even when the file would not open: the program goes on, its lines go nowhere.
  enabled_ = true;
  return true;
}

bool CLogger::LogError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool written = write_line("ERROR", kErrorMessageSize, format, args);
  va_end(args);
  return written;
}

bool CLogger::LogInfo(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool written = write_line("INFO", info_message_size_, format, args);
  va_end(args);
  return written;
}

bool CLogger::LogDebug(const char*, ...) { return true; }

bool CLogger::Close() {
  std::lock_guard lock(mutex_);
  if (!enabled_) return false;
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  return true;
}

bool CLogger::write_line(const char* level, std::size_t message_size, const char* format, va_list args) {
  std::lock_guard lock(mutex_);
  if (!enabled_) return false;
  if (file_ == nullptr) return true;

  // A message longer than its buffer is cut at the buffer's end.
  std::vector<char> message(message_size, '\0');
  std::vsnprintf(message.data(), message.size(), format, args);

  const win::LocalTime now = win::local_time();
  char prefix[256] = {};
  std::snprintf(prefix, sizeof prefix, "%02d:%02d:%02d:%03d-%s:", now.hour, now.minute, now.second, now.millisecond,
                level);

  std::fputs(prefix, file_);
  std::fputs(message.data(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
  return true;
}
