// The device library handle and the conventions every export follows.
#pragma once

#include "error_codes.h"
#include "scan_watch.h"
#include "session.h"

#include <tdl/tdl.h>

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

// The general failure: an operation that needs a started handle or an open device got neither.
// Logged as the operation's fault line, with the errno that says which.
int fault_result(CTDL& handle, const char* operation, int cause);

// The open camera, or nullptr after logging the fault line of the operation.
Camera* open_camera(CTDL& handle, const char* operation);

bool contains(const std::u16string& text, const char16_t* key);

}  // namespace tdl
