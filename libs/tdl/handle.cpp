#include "handle.h"

#include "text.h"

#include <cerrno>

CTDL::~CTDL() {
  scan_watch.stop();
  session.close();
}

namespace tdl {

int fault_result(CTDL& handle, const char* operation, int cause) {
  log_line(handle.log, "TDL::%s() Exception: 0x%0x", operation, cause);
  return TDL_ERROR_GENERAL;
}

Camera* open_camera(CTDL& handle, const char* operation) {
  if (!handle.session.is_open()) {
    fault_result(handle, operation, ENODEV);
    return nullptr;
  }
  return handle.session.camera();
}

bool contains(const std::u16string& text, const char16_t* key) { return text.find(key) != std::u16string::npos; }

}  // namespace tdl
