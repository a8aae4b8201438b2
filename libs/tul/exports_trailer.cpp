// Integrity trailer on data files.
#include <tul/tul.h>

#include <exception>
#include <string>
#include <win/text.h>

#include "trailer.h"

namespace {

// Runs a trailer function on a UTF-16 path converted to UTF-8, passing its result through and
// turning exceptions into an error code.
int on_path(const char16_t* path, int (*function)(const char*)) {
  if (path == nullptr) {
    return TUL_ERROR_NULL_POINTER;
  }
  try {
    // The converted path is a temporary that lives only until function returns.
    return function(win::utf16_to_utf8(path).c_str());
  } catch (const std::exception&) {
    return TUL_ERROR_OUT_OF_MEMORY;
  }
}

}  // namespace

int TUL_IsTamper(const char16_t* path) { return on_path(path, tul::check_trailer); }
int TUL_AppendTamperTag(const char16_t* path) { return on_path(path, tul::append_trailer); }
int TUL_ClearTamperTag(const char16_t* path) { return on_path(path, tul::clear_trailer); }
