// Background file upload.
#include <tul/tul.h>

#include <new>
#include <system_error>

#include "upload.h"

// Creates and destroys upload handles for C callers, turning a failed start into null.
TUL_HTTP* TUL_Http_Create(const char16_t* localFile, const char16_t* url, const char16_t* proxy,
                          const char16_t* fieldName, const char16_t* fileName, TUL_HTTP_CALLBACK callback, void* user) {
  // The proxy and user may be null; the other arguments are required.
  if (localFile == nullptr || url == nullptr || fieldName == nullptr || fileName == nullptr || callback == nullptr) {
    return nullptr;
  }
  try {
    return new TUL_HTTP(localFile, url, proxy, fieldName, fileName, callback, user);
  } catch (const std::system_error&) {
    return nullptr;  // the worker could not be started
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int TUL_Http_Delete(TUL_HTTP* handle) {
  if (handle == nullptr) {
    return TUL_ERROR_INVALID_HANDLE;
  }
  // Handles go through destroy and not a plain delete, so teardown stays with TUL_HTTP.
  TUL_HTTP::destroy(handle);
  return TUL_ERROR_NONE;
}
