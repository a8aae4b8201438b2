// Runs the inside of an exported function: a thrown Failure becomes its code, anything
// else (OpenCV errors, memory) becomes JW_ERR_INTERNAL; every failure is logged once.
#pragma once

#include "day_log.h"
#include "failure.h"

#include <new>
#include <string>

namespace jwapp {

template <class Work>
int run_guarded(const char* function, Work&& work) noexcept {
  try {
    return work();
  } catch (const Failure& failure) {
    log_line(std::string(function) + " failed (" + std::to_string(failure.code()) +
             "): " + failure.what());
    return failure.code();
  } catch (const std::bad_alloc&) {
    log_line(std::string(function) + " failed: out of memory");
  } catch (const std::exception& error) {
    log_line(std::string(function) + " failed: " + error.what());
  } catch (...) {
    log_line(std::string(function) + " failed: unknown exception");
  }
  return JW_ERR_INTERNAL;
}

}  // namespace jwapp
