// Parsing /proc/self/maps into the dump's module list with plain system calls, no allocation.
#include "process_maps.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace mortem {
namespace {

// Streams /proc/self/maps through fixed buffers and turns each line into a candidate for the stack
// and, for files, a module. load clears the earlier results and hands complete lines to take_line,
// which depends on the kernel listing mappings by rising address to join the parts of one file.
// Paths are copied by keep_name, because the line buffer is reused.
constexpr std::uint64_t kGuardGap = 1024 * 1024;

// Stops at the first character that is not a lowercase hex digit and leaves p there; false when
// there was no digit. "1f-" gives 31 with p at the dash.
bool read_hex(const char*& p, const char* end, std::uint64_t& value) {
  value = 0;
  const char* start = p;
  for (; p < end; ++p) {
    const char c = *p;
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      break;
    }
    value = value * 16 + static_cast<std::uint64_t>(digit);
  }
  return p > start;
}

void skip_field(const char*& p, const char* end) {
  while (p < end && *p != ' ') {
    ++p;
  }
  while (p < end && *p == ' ') {
    ++p;
  }
}

bool same_text(const char* a, std::size_t a_length, const char* b, std::size_t b_length) {
  if (a_length != b_length) {
    return false;
  }
  for (std::size_t i = 0; i < a_length; ++i) {
    if (a[i] != b[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool ProcessMaps::load(std::uint64_t stack_pointer) {
  module_count_ = 0;
  names_used_ = 0;
  stack_pointer_ = stack_pointer;
  stack_start_ = stack_end_ = 0;
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  char line[4096];
  // Kept across reads, as a line may straddle two chunks.
  std::size_t line_length = 0;
  char chunk[16384];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    for (ssize_t i = 0; i < got; ++i) {
      if (chunk[i] == '\n') {
        take_line(line, line_length);
        line_length = 0;
      } else if (line_length < sizeof line) {
        // Bytes beyond the buffer are dropped, so an overlong line is still taken, with its path
        // cut short.
        line[line_length++] = chunk[i];
      }
    }
  }
  ::close(fd);
  return true;
}

void ProcessMaps::take_line(const char* line, std::size_t length) {
  const char* p = line;
  const char* end = line + length;
  std::uint64_t start = 0, stop = 0, offset = 0;
  if (!read_hex(p, end, start) || p >= end || *p++ != '-' || !read_hex(p, end, stop)) {
    return;
  }
  // The mapping holding the stack pointer; after a stack overflow the pointer is in the
  // guard gap below the stack, and the nearest mapping above it is the stack.
  const bool holds_pointer = stack_pointer_ >= start && stack_pointer_ < stop;
  // A mapping that holds the pointer starts at or below it, so once found it is not replaced by
  // one above. Among those above, the lowest start wins.
  const bool is_nearer_above = start > stack_pointer_ && start - stack_pointer_ <= kGuardGap &&
                               (stack_end_ == 0 || (stack_start_ > stack_pointer_ && start < stack_start_));
  if (holds_pointer || is_nearer_above) {
    stack_start_ = start;
    stack_end_ = stop;
  }
  skip_field(p, end);  // to the permissions
  const bool is_executable = end - p >= 3 && p[2] == 'x';
  skip_field(p, end);  // to the offset
  if (!read_hex(p, end, offset)) {
    return;
  }
  skip_field(p, end);  // to the device
  skip_field(p, end);  // to the inode
  skip_field(p, end);  // to the path
  if (p >= end || *p != '/') {
    return;  // anonymous memory, the heap, the stack, vdso
  }
  const auto name_length = static_cast<std::size_t>(end - p);
  if (module_count_ > 0) {
    MappedModule& last = modules_[module_count_ - 1];
    // Offset 0 begins a new module even for the same path. Later parts extend the last one, and
    // any gap between them counts as part of its range.
    if (offset != 0 && start >= last.end && same_text(last.name, last.name_length, p, name_length)) {
      last.end = stop;
      last.is_executable = last.is_executable || is_executable;
      return;
    }
  }
  if (module_count_ == kMaxModules) {
    return;
  }
  const char* name = keep_name(p, name_length);
  if (name == nullptr) {
    return;
  }
  modules_[module_count_++] = {start, stop, name, static_cast<std::uint32_t>(name_length), is_executable};
}

char* ProcessMaps::keep_name(const char* name, std::size_t length) {
  // A full array drops this module, though a later, shorter path may still fit.
  if (names_used_ + length > sizeof names_) {
    return nullptr;
  }
  char* kept = names_ + names_used_;
  for (std::size_t i = 0; i < length; ++i) {
    kept[i] = name[i];
  }
  names_used_ += length;
  return kept;
}

}  // namespace mortem
