#include "handle.h"

#include "text.h"

#include <cerrno>

CTDL::~CTDL() {
  scanWatch.stop();
  session.close();
}

namespace tdl {

int faultResult(CTDL& handle, const char* operation, int cause) {
  logLine(handle.log, "TDL::%s() Exception: 0x%0x", operation, cause);
  return TDL_ERROR_GENERAL;
}

Camera* openCamera(CTDL& handle, const char* operation) {
  if (!handle.session.isOpen()) {
    faultResult(handle, operation, ENODEV);
    return nullptr;
  }
  return handle.session.camera();
}

bool contains(const std::u16string& text, const char16_t* key) { return text.find(key) != std::u16string::npos; }

}  // namespace tdl
