// How errors travel inside LibTDL: a step raises a Failure with the export's code and the log line that
// explains it; the exported function returns the code and the line reaches the handle's log once.
#pragma once

#include "error_codes.h"

#include <tdl/tdl.h>
#include <win/guarded_export.h>

namespace tdl {

using win::Failure;

// Raises `code` without a line: argument checks, which the host sees by the code alone.
[[noreturn]] inline void fail(int code) { win::fail(code); }

// Raises `code` with a printf-style log line.
[[noreturn]] void fail(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));

inline void require(bool condition, int code) {
  if (!condition) fail(code);
}

// The general failure of an operation that needed a started handle (EINVAL) or an open device (ENODEV).
[[noreturn]] void fail_fault(const char* operation, int cause);

}  // namespace tdl
