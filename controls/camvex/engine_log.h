// The engine log: process-wide, the log of the most recent successful start-up.
#pragma once

#include <tul/tul.h>

namespace camvex {

CLog* engine_log();
void set_engine_log(CLog* log);

template <class... Args>
void log_line(const char16_t* format, Args... args) {
  if (CLog* log = engine_log()) TUL_Log_Print(log, format, args...);
}

// Library error tables may have no text for a code.
inline const char16_t* text_or_empty(const char16_t* text) { return text ? text : u""; }

}  // namespace camvex
