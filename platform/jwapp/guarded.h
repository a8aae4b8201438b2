// Runs the inside of an exported function: a thrown Failure becomes its code, anything
// else (OpenCV errors, memory) becomes JW_ERR_INTERNAL; every failure is logged once.
#pragma once

#include "day_log.h"
#include "failure.h"

#include <chrono>
#include <string>
#include <utility>

namespace jwapp {

// One log line "<function> <text>"; a line that cannot even be built is dropped.
inline void log_about(const char* function, const char* text) noexcept {
  try {
    log_line(std::string(function) + " " + text);
  } catch (...) {
  }
}

template <class Work>
int run_guarded(const char* function, Work&& work) noexcept {
  return win::guarded_export(JW_ERR_INTERNAL, std::forward<Work>(work), [function](int code, const std::string& text) {
    log_about(function, ("failed (" + std::to_string(code) + ")" + (text.empty() ? "" : ": " + text)).c_str());
  });
}

// The same for the file operations, which also leave a line with their time on success.
template <class Work>
int run_logged(const char* function, Work&& work) noexcept {
  auto start = std::chrono::steady_clock::now();
  int result = run_guarded(function, work);
  if (result == JW_OK) {
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    log_about(function, ("done in " + std::to_string(elapsed.count()) + " ms").c_str());
  }
  return result;
}

}  // namespace jwapp
