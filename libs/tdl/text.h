// UTF-8 and UTF-16 conversions for names and keys, and the library's log lines.
#pragma once

#include <cstdarg>
#include <string>

struct CLog;

namespace tdl {

std::u16string utf16_of(const std::string& text);
std::string utf8_of(const std::u16string& text);

// A printf-style line, cut at 1023 bytes as the log's lines are.
std::string formatted_line(const char* format, va_list arguments);

// One line on the handle's log (nothing when it has none); printf-style, narrow text.
void log_line(CLog* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace tdl
