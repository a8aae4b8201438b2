// The firmware command channel and the scan-button watch.
#include "firmware.h"
#include "handle.h"

#include <array>

using namespace tdl;

namespace {

int check_instruct(CTDL* handle, const void* data, int length) {
  if (!handle) return TDL_ERROR_INVALID_HANDLE;
  if (length <= 0) return TDL_ERROR_INVALID_DATA_LENGTH;
  if (!data) return TDL_ERROR_NULL_POINTER;
  return 0;
}

}  // namespace

TDL_API int TDL_SendInstruct(CTDL* handle, int command, const uint8_t* data, int length) {
  if (int code = check_instruct(handle, data, length)) return code;
  Camera* camera = open_camera(*handle, "SendInstruct");
  return camera ? send_instruct(handle->log, *camera, command, data, length) : TDL_ERROR_GENERAL;
}

TDL_API int TDL_RecvInstruct(CTDL* handle, int command, uint8_t* buffer, int length) {
  if (int code = check_instruct(handle, buffer, length)) return code;
  Camera* camera = open_camera(*handle, "RecvInstruct");
  return camera ? recv_instruct(handle->log, *camera, command, buffer, length) : TDL_ERROR_GENERAL;
}

TDL_API int TDL_StartDetectHardwareScan(CTDL* handle, int model, TDL_SCAN_CALLBACK callback, void* user) {
  if (!handle) return TDL_ERROR_INVALID_HANDLE;
  bool watched = ScanWatch::is_command_model(model) || ScanWatch::is_register_model(model);
  if (!watched && model != 15) return TDL_ERROR_UNKNOWN_MODEL;
  if (watched && !callback) return TDL_ERROR_NULL_POINTER;
  Camera* camera = open_camera(*handle, "StartDetectHardwareScan");
  if (!camera) return TDL_ERROR_GENERAL;
  if (model == 15) {
    // This model reports its button to the host by itself once told to; there is nothing to poll.
    std::array<uint8_t, 5> frame{0x7A, 0x10, 0x9E, 0x01, 0xA7};
    send_instruct(handle->log, *camera, 20, frame.data(), int(frame.size()));
    return 0;
  }
  handle->scan_watch.start(handle->log, *camera, model, callback, user);
  return 0;
}

TDL_API int TDL_StopDetectHardwareScan(CTDL* handle) {
  if (!handle) return TDL_ERROR_INVALID_HANDLE;
  handle->scan_watch.stop();
  return 0;
}
