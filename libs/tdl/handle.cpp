// The handle's life and the checks every export shares.
#include "handle.h"

#include "log_line.h"

#include <cerrno>
#include <cstdarg>

// Stops the scan watch before closing the session, because the watch works on the session's
// camera. The functions below are the checks shared by the exports: each raises a Failure when its
// condition is not met, so code after them can rely on a valid handle, a started one or an open
// camera.
CTDL::~CTDL() {
  scan_watch.stop();
  session.close();
}

namespace tdl {

void fail(int code, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string line = formatted_line(format, arguments);
  va_end(arguments);
  win::fail(code, std::move(line));
}

// The cause is printed in hex, so EINVAL, 22 on Linux, appears as 0x16.
void fail_fault(const char* operation, int cause) {
  fail(TDL_ERROR_GENERAL, "TDL::%s() Exception: 0x%0x", operation, cause);
}

CTDL& checked(CTDL* handle) {
  require(handle != nullptr, TDL_ERROR_INVALID_HANDLE);
  return *handle;
}

void require_started(CTDL& handle, const char* operation) {
  if (!handle.started) fail_fault(operation, EINVAL);
}

Camera& open_camera(CTDL& handle, const char* operation) {
  if (!handle.session.is_open()) fail_fault(operation, ENODEV);
  return *handle.session.camera();
}

void write_log_line(CTDL* handle, const std::string& line) noexcept {
  // The line is passed as an argument, not as the format, so a percent sign in it is printed as it
  // stands.
  if (handle) log_line(handle->log, "%s", line.c_str());
}

// Case counts here, and an empty key is found in every text.
bool contains(const std::u16string& text, const char16_t* key) { return text.find(key) != std::u16string::npos; }

}  // namespace tdl
