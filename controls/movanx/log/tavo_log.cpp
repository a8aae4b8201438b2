// The log file of the video control and the screen recorder.
#include "tavo_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <win/text.h>

namespace {

// Writes time-stamped lines to a log file that can be exchanged while other threads print. Print()
// formats into stack buffers without the lock and then passes the finished line to write_line(),
// which holds lock_ over the whole write so that lines do not mix. The same lock guards fd_, where
// -1 means that no file is open.
constexpr std::size_t line_buffer_size = 1024;

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    // A signal that interrupts the write before any byte went out only causes a retry; other
    // errors drop the rest of the line.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    size -= std::size_t(written);
  }
}

// snprintf's result is the untruncated length; the buffer holds at most size - 1 characters.
std::size_t written_length(int result, std::size_t size) {
  if (result < 0) return 0;
  return std::min(std::size_t(result), size - 1);
}

}  // namespace

TavoLog::~TavoLog() { close_file(); }

void TavoLog::close_file() {
  std::lock_guard guard(lock_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TavoLog::Open(const char16_t* path) {
  // The old file is closed before the new path is looked at, so a NULL or unconvertible path
  // leaves the log without a file.
  close_file();
  if (path == nullptr) return;
  std::string file;
  try {
    file = win::utf16_to_utf8(path);
  } catch (...) {
    return;
  }
  ::unlink(file.c_str());
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  std::lock_guard guard(lock_);
  fd_ = fd;
}

void TavoLog::Print(TavoLog* log, const char* format, ...) {
  if (log == nullptr || format == nullptr) return;
  char message[line_buffer_size];
  va_list args;
  va_start(args, format);
  const int formatted = std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  // After a formatting error the buffer's content is not usable, so the line goes out with its
  // time stamp alone.
  if (formatted < 0) message[0] = '\0';

  const win::LocalTime time = log->clock_();
  char line[line_buffer_size];
  // Lines end in CR LF, as the log readers of the suite expect.
  const int length = std::snprintf(line, sizeof line, "[%4d-%02d-%02d %02d:%02d:%02d] %s\r\n", time.year, time.month,
                                   time.day, time.hour, time.minute, time.second, message);
  log->write_line(line, written_length(length, sizeof line));
}

void TavoLog::write_line(const char* line, std::size_t length) {
  std::lock_guard guard(lock_);
  if (fd_ >= 0) write_all(fd_, line, length);
}
