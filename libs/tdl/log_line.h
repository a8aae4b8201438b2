// The library's log lines.
#pragma once

#include <cstdarg>
#include <string>

struct CLog;

namespace tdl {

// A printf-style line, cut at 1023 bytes as the log's lines are.
std::string formatted_line(const char* format, va_list arguments);

// One line on the handle's log (nothing when it has none); printf-style, narrow text.
void log_line(CLog* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace tdl
