// Text conversions and the library's log lines.
#include "text.h"

#include <tul/tul.h>
#include <win/text.h>

#include <cstdarg>
#include <cstdio>

namespace tdl {
// Converts strings between UTF-8 and UTF-16 and writes printf-style lines to a log.
std::u16string utf16_of(const std::string& text) { return win::utf8_to_utf16(text); }

std::string utf8_of(const std::u16string& text) { return win::utf16_to_utf8(text); }

std::string formatted_line(const char* format, va_list arguments) {
  // Longer lines are cut to 1023 characters and the terminator.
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
  // The finished line goes in as an argument, so a percent sign in it is not taken as a format.
  TUL_Log_Print(log, u"%hs", line.c_str());
}

}  // namespace tdl
