// Handle life cycle and device lists.
#include "device_list.h"
#include "handle.h"

#include <cerrno>
#include <new>

using namespace tdl;

TDL_API CTDL* TDL_Create() { return new (std::nothrow) CTDL; }

TDL_API int TDL_Delete(CTDL* handle) {
  if (!handle) return TDL_ERROR_INVALID_HANDLE;
  delete handle;
  return 0;
}

// Nothing here can fail on Linux: the back ends need no objects made ahead of use.
TDL_API int TDL_Startup(CTDL* handle, CLog* log) {
  if (!handle) return TDL_ERROR_INVALID_HANDLE;
  handle->log = log;
  handle->started = true;
  return 0;
}

TDL_API int TDL_Cleanup(CTDL* handle) {
  if (!handle) return TDL_ERROR_INVALID_HANDLE;
  handle->started = false;
  return 0;
}

namespace {

template <typename Lister>
int device_list(CTDL* handle, int* count, TDL_DEVICE** list, const char* operation, Lister make_list) {
  if (!handle) return TDL_ERROR_INVALID_HANDLE;
  if (!count || !list) return TDL_ERROR_NULL_POINTER;
  *count = 0;
  *list = nullptr;
  if (!handle->started) return fault_result(*handle, operation, EINVAL);
  return make_list(*count, *list);
}

}  // namespace

TDL_API int TDL_GetDeviceList(CTDL* handle, int* count, TDL_DEVICE** list) {
  return device_list(handle, count, list, "GetDeviceList", [handle](int& count, TDL_DEVICE*& list) {
    return make_video_list(handle->log, list_cameras(handle->log), count, list);
  });
}

TDL_API int TDL_GetAudioDeviceList(CTDL* handle, int* count, TDL_DEVICE** list) {
  return device_list(handle, count, list, "GetAudioDeviceList", [handle](int& count, TDL_DEVICE*& list) {
    return make_audio_list(handle->log, list_microphones(handle->log), count, list);
  });
}
