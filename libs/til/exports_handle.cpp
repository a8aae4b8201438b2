// Exported handle functions.
#include "handle.h"

#include <tul/tul.h>

#include <new>

extern "C" {

TIL_HANDLE TIL_Create(void) { return new (std::nothrow) TIL_CONTEXT; }

int TIL_Startup(TIL_HANDLE handle) {
  if (handle == nullptr) return TIL_ERROR_INVALID_HANDLE;
  til::start_up(*handle, TUL_GetCPUType(), til::system_library_folders());
  return TIL_ERROR_NONE;
}

int TIL_GetAccMode(TIL_HANDLE handle) { return handle == nullptr ? -1 : handle->accMode; }

int TIL_Cleanup(TIL_HANDLE handle) {
  if (handle == nullptr) return TIL_ERROR_INVALID_HANDLE;
  til::unload_ipp(handle->ipp);
  return TIL_ERROR_NONE;
}

int TIL_Delete(TIL_HANDLE handle) {
  if (handle == nullptr) return TIL_ERROR_INVALID_HANDLE;
  delete handle;
  return TIL_ERROR_NONE;
}
}
