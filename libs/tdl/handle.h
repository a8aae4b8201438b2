// The device library handle and the conventions every export follows.
#pragma once

#include "failure.h"
#include "scan_watch.h"
#include "session.h"

#include <tdl/tdl.h>

#include <string>
#include <utility>

// One handle per host object; the host drives it from one thread at a time.
class CTDL {
 public:
  virtual ~CTDL();

  CLog* log = nullptr;
  bool started = false;
  tdl::Session session;
  // Declared after the session so that it ends first: the watch polls the session's camera.
  tdl::ScanWatch scan_watch;
};

namespace tdl {

// The handle an export was given, or TDL_ERROR_INVALID_HANDLE.
CTDL& checked(CTDL* handle);

// A started handle, else the general failure under `operation`.
void require_started(CTDL& handle, const char* operation);

// The open camera, else the general failure under `operation`.
Camera& open_camera(CTDL& handle, const char* operation);

void write_log_line(CTDL* handle, const std::string& line) noexcept;

// Runs an export's body (returning a code, or nothing for 0): a Failure gives its code and its line, anything
// else that escapes gives the general failure; a code returned by a step that logged itself passes unchanged.
template <class Body>
int guarded(CTDL* handle, Body&& body) noexcept {
  return win::guarded_export(TDL_ERROR_GENERAL, std::forward<Body>(body), [handle](int, const std::string& line) {
    if (!line.empty()) write_log_line(handle, line);
  });
}

bool contains(const std::u16string& text, const char16_t* key);

}  // namespace tdl
