#include "text.h"

#include <tul/tul.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace tdl {
namespace {

struct BlockFree {
  void operator()(void* block) const { TUL_Free(block); }
};

}  // namespace

std::u16string utf16Of(const std::string& text) {
  std::unique_ptr<char16_t, BlockFree> converted(TUL_UTF8_To_UNICODE(text.c_str()));
  return converted ? std::u16string(converted.get()) : std::u16string();
}

std::string utf8Of(const std::u16string& text) {
  std::unique_ptr<char, BlockFree> converted(TUL_UNICODE_To_UTF8(text.c_str()));
  return converted ? std::string(converted.get()) : std::string();
}

void logLine(CLog* log, const char* format, ...) {
  if (!log) return;
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  TUL_Log_Print(log, u"%hs", line);
}

}  // namespace tdl
