// How errors travel inside LibTIL: a step raises a til_error value and the
// exported function turns it into its return code.
#pragma once

#include <til/til.h>
#include <win/guarded_export.h>

#include <utility>

namespace til {

using Failure = win::Failure;

[[noreturn]] inline void fail(til_error code) { win::fail(code); }

inline void require(bool condition, til_error code) {
  if (!condition) fail(code);
}

// Runs the body of an exported function: 0 when it returns, the raised code
// when it fails, 9 for anything else that escapes.
template <class Body>
int guarded(Body&& body) noexcept {
  return win::guarded_export(TIL_ERROR_OUT_OF_MEMORY, std::forward<Body>(body));
}

// Runs a step that calls into an image library, mapping that library's own
// exceptions to the step's code; our own failures pass through unchanged.
template <class Exception, class Step>
decltype(auto) mapping_exceptions(til_error code, Step&& step) {
  try {
    return std::forward<Step>(step)();
  } catch (const Exception&) {
    fail(code);
  }
}

}  // namespace til
