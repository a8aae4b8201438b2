// Handle life cycle and device lists.
#include "device_list.h"
#include "handle.h"

#include <new>

using namespace tdl;

// Creates and deletes handles, marks them started or stopped, and builds the video and audio
// device lists. A list needs a started handle, so TDL_Startup has to come before it. TDL_Create
// returns null when memory runs out.
TDL_API CTDL* TDL_Create() { return new (std::nothrow) CTDL; }

TDL_API int TDL_Delete(CTDL* handle) {
  return guarded(handle, [&] { delete &checked(handle); });
}

// Nothing here can fail on Linux: the back ends need no objects made ahead of use.
TDL_API int TDL_Startup(CTDL* handle, CLog* log) {
  return guarded(handle, [&] {
    CTDL& checked_handle = checked(handle);
    // The pointer is stored as it is and later exports pass it on, so the log must outlive its use
    // through the handle.
    checked_handle.log = log;
    checked_handle.started = true;
  });
}

// Clears the started flag and nothing else; an open session and a running scan watch last until
// they are stopped or the handle is deleted.
TDL_API int TDL_Cleanup(CTDL* handle) {
  return guarded(handle, [&] { checked(handle).started = false; });
}

namespace {

template <typename Lister>
int device_list(CTDL* handle, int* count, TDL_DEVICE** list, const char* operation, Lister make_list) {
  return guarded(handle, [&] {
    CTDL& checked_handle = checked(handle);
    require(count && list, TDL_ERROR_NULL_POINTER);
    *count = 0;
    *list = nullptr;
    // Both outputs are cleared by now, so a handle that was not started leaves the host an empty
    // list.
    require_started(checked_handle, operation);
    return make_list(*count, *list);
  });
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
