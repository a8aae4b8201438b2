// UTF-8 and UTF-16 conversions for names and keys, and the library's log lines.
#pragma once

#include <string>

struct CLog;

namespace tdl {

std::u16string utf16_of(const std::string& text);
std::string utf8_of(const std::u16string& text);

// One line on the handle's log (nothing when it has none); printf-style, narrow text.
void log_line(CLog* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace tdl
