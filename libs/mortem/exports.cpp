// The crash-dump library's exports.
#include <mortem/mortem.h>

#include <mutex>

#include "crash_handler.h"

namespace {

// Guards installed, so that creating and deleting from different threads take turns.
std::mutex handler_mutex;
DumpHandler* installed = nullptr;

}  // namespace

DUMP_HANDLE Dump_Create(const char16_t* dumpFilePath, DUMP_CALLBACK callback) {
  if (dumpFilePath == nullptr || callback == nullptr) {
    return nullptr;
  }
  std::lock_guard lock(handler_mutex);
  if (installed == nullptr) {
    // A failed install leaves nullptr here, so a later call tries again.
    installed = DumpHandler::install(dumpFilePath, callback);
  }
  return installed;
}

void Dump_Delete(DUMP_HANDLE handle) {
  std::lock_guard lock(handler_mutex);
  if (handle != nullptr && handle == installed) {
    // This frees the object, so the pointer is cleared before the lock is released.
    installed->uninstall();
    installed = nullptr;
  }
}
