// How errors travel inside a library: a step throws a Failure with the export's code and a
// text; the exported function runs its body through guarded_export and returns the code.
#pragma once
#include <exception>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

namespace win {

struct Failure {
  int code;
  std::string text;
};

[[noreturn]] inline void fail(int code, std::string text = {}) { throw Failure{code, std::move(text)}; }

inline void require(bool condition, int code, const char* text = "") {
  if (!condition) fail(code, text);
}

// A log that takes nothing: for libraries without one.
struct NoLog {
  void operator()(int, const std::string&) const noexcept {}
};

// Runs an export's body (returning its code, or nothing for 0). A Failure gives its code; anything
// else that escapes (memory, a third-party library's exception) gives code_on_unknown. Every
// failure, thrown or returned, reaches log once as (code, text).
template <class Body, class Log = NoLog>
int guarded_export(int code_on_unknown, Body&& body, Log&& log = {}) noexcept {
  auto report = [&log](int code, const std::string& text) noexcept {
    try {
      log(code, text);
    } catch (...) {
    }
  };
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<Body>>) {
      std::forward<Body>(body)();
      return 0;
    } else {
      const int code = std::forward<Body>(body)();
      if (code != 0) report(code, std::string());
      return code;
    }
  } catch (const Failure& failure) {
    report(failure.code, failure.text);
    return failure.code;
  } catch (const std::bad_alloc&) {
    report(code_on_unknown, "out of memory");
  } catch (const std::exception& error) {
    report(code_on_unknown, error.what());
  } catch (...) {
    report(code_on_unknown, "unknown exception");
  }
  return code_on_unknown;
}

}  // namespace win
