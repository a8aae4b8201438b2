// The firmware command channel and the scan-button watch.
#include "firmware.h"
#include "handle.h"

#include <array>

using namespace tdl;

namespace {

// Passes the host's raw command buffers to the firmware channel of the handle's open camera, and
// starts or stops the handle's scan watch. Handle, arguments and open camera are tested in that
// order, so a null buffer with length 0 reports the length. Each export body runs inside guarded,
// where a failed check ends the call with its error code.
CTDL& checked_instruct(CTDL* handle, const void* data, int length) {
  CTDL& checked_handle = checked(handle);
  require(length > 0, TDL_ERROR_INVALID_DATA_LENGTH);
  require(data, TDL_ERROR_NULL_POINTER);
  return checked_handle;
}

}  // namespace

TDL_API int TDL_SendInstruct(CTDL* handle, int command, const uint8_t* data, int length) {
  return guarded(handle, [&] {
    Camera& camera = open_camera(checked_instruct(handle, data, length), "SendInstruct");
    return send_instruct(handle->log, camera, command, data, length);
  });
}

TDL_API int TDL_RecvInstruct(CTDL* handle, int command, uint8_t* buffer, int length) {
  return guarded(handle, [&] {
    Camera& camera = open_camera(checked_instruct(handle, buffer, length), "RecvInstruct");
    return recv_instruct(handle->log, camera, command, buffer, length);
  });
}

TDL_API int TDL_StartDetectHardwareScan(CTDL* handle, int model, TDL_SCAN_CALLBACK callback, void* user) {
  return guarded(handle, [&] {
    CTDL& checked_handle = checked(handle);
    bool watched = ScanWatch::is_command_model(model) || ScanWatch::is_register_model(model);
    require(watched || model == 15, TDL_ERROR_UNKNOWN_MODEL);
    // A model that is not watched needs no callback. A missing one is reported before the camera
    // is looked at.
    require(!watched || callback, TDL_ERROR_NULL_POINTER);
    Camera& camera = open_camera(checked_handle, "StartDetectHardwareScan");
    if (model == 15) {
      // This model reports its button to the host by itself once told to; there is nothing to poll.
      std::array<uint8_t, 5> frame{0x7A, 0x10, 0x9E, 0x01, 0xA7};
      send_instruct(handle->log, camera, 20, frame.data(), int(frame.size()));
      return;
    }
    // The watch is handed the session's camera, so it has to stop before the session closes, as
    // the handle's destructor does.
    checked_handle.scan_watch.start(handle->log, camera, model, callback, user);
  });
}

TDL_API int TDL_StopDetectHardwareScan(CTDL* handle) {
  return guarded(handle, [&] { checked(handle).scan_watch.stop(); });
}
