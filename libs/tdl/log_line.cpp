// The library's log lines.
#include "log_line.h"

#include <tul/tul.h>

#include <cstdarg>
#include <cstdio>

namespace tdl {
// Formats printf-style text in a fixed stack buffer and passes the result to the log as a %hs
// argument, so that per cent signs in the finished line are not read as directives.
std::string formatted_line(const char* format, va_list arguments) {
  char line[1024];
  std::vsnprintf(line, sizeof line, format, arguments);
  return line;
}

void log_line(CLog* log, const char* format, ...) {
  if (!log) return;
  va_list arguments;
  va_start(arguments, format);
  const std::string line = formatted_line(format, arguments);
  va_end(arguments);
  TUL_Log_Print(log, u"%hs", line.c_str());
}

}  // namespace tdl
