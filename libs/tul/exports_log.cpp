// Log files.
#include <tul/tul.h>

#include <cstdarg>
#include <new>
#include <string>

#include "log_file.h"
#include <win/text.h>

namespace {

// Gives C callers a log object as a handle: created from a UTF-16 path, printed to, then deleted
// once. Bad arguments and lack of memory become null or an error code.
CLog* create_log(const char16_t* path, CLog::Mode mode) {
  if (path == nullptr) {
    return nullptr;
  }
  try {
    const std::string file_path = win::utf16_to_utf8(path);
    // A file that cannot be opened still yields a handle, and printing to it returns 0.
    return new CLog(file_path.c_str(), mode);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

CLog* TUL_Log_Create(const char16_t* path) { return create_log(path, CLog::Mode::overwrite); }

CLog* TUL_Log_CreateEx(const char16_t* path, bool overwrite) {
  return create_log(path, overwrite ? CLog::Mode::overwrite : CLog::Mode::append);
}

int TUL_Log_Print(CLog* log, const char16_t* format, ...) {
  if (log == nullptr) {
    return TUL_ERROR_INVALID_HANDLE;
  }
  if (format == nullptr) {
    return TUL_ERROR_NULL_POINTER;
  }
  va_list args;
  va_start(args, format);
  // print works on copies of args, so ending the list remains this function's job.
  const int result = log->print(format, args);
  va_end(args);
  return result;
}

int TUL_Log_Delete(CLog* log) {
  if (log == nullptr) {
    return TUL_ERROR_INVALID_HANDLE;
  }
  delete log;
  return TUL_ERROR_NONE;
}
