// The log file: one time-stamped CRLF line per call, formatted from UTF-16 and written whole.
#include "log_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <exception>
#include <string>
#include <unistd.h>

#include "block_heap.h"
#include <win/text.h>
#include "wide_format.h"


namespace {

constexpr std::size_t kPrefixLength = 26;
constexpr std::size_t kFixedTextLength = 4096;
// The line ends in a carriage return and a line feed, as the log readers expect.
constexpr char16_t kLineEnd[] = u"\r\n";
constexpr std::size_t kLineEndLength = 2;

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Frees a library block when the line is done with it.
struct BlockOwner {
  void* block = nullptr;
  ~BlockOwner() { tul::release_block(block); }
};

}  // namespace

CLog::CLog(const char* path, Mode mode, Clock clock) : clock_(clock) {
  const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (mode == Mode::overwrite ? O_TRUNC : O_APPEND);
  fd_ = ::open(path, flags, 0644);
}

CLog::~CLog() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

int CLog::print(const char16_t* format, va_list args) {
  // Texts up to the fixed size are assembled on the stack; longer ones in a block.
  char16_t fixed[kPrefixLength + kFixedTextLength + kLineEndLength + 1] = {};
  va_list measure_args;
  va_copy(measure_args, args);
  const std::size_t length = tul::format_wide(fixed + kPrefixLength, kFixedTextLength, format, measure_args);
  va_end(measure_args);

  char16_t* line = fixed;
  BlockOwner long_line;
  if (length > kFixedTextLength) {
    long_line.block = tul::allocate_block((kPrefixLength + length + kLineEndLength + 1) * sizeof(char16_t));
    if (long_line.block == nullptr) {
      return 4;
    }
    line = static_cast<char16_t*>(long_line.block);
    va_list format_args;
    va_copy(format_args, args);
    tul::format_wide(line + kPrefixLength, length, format, format_args);
    va_end(format_args);
  }
  std::copy_n(kLineEnd, kLineEndLength, line + kPrefixLength + length);
  if (!is_open()) {
    return 0;
  }

  const win::LocalTime time = clock_();
  char prefix[128];
  std::snprintf(prefix, sizeof prefix, "[%4d-%02d-%02d %02d:%02d:%02d.%03d] ", time.year, time.month, time.day,
                time.hour, time.minute, time.second, time.millisecond);
  for (std::size_t i = 0; i < kPrefixLength; ++i) {
    line[i] = static_cast<char16_t>(prefix[i]);
  }
  write_line(line, kPrefixLength + length + kLineEndLength);
  return 0;
}

void CLog::write_line(const char16_t* line, std::size_t length) {
  std::string narrow;
  try {
    narrow = win::utf16_to_narrow(std::u16string_view(line, length));
  } catch (const std::exception&) {
    return;  // the line is lost, the caller goes on
  }
  std::lock_guard lock(write_mutex_);
  write_all(fd_, narrow.data(), narrow.size());
}
