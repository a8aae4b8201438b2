// Opening and closing the camera, its firmware version and the scan-button poll.
#include <algorithm>
#include <cstring>

#include <win/native_surface.h>

#include "engine.h"
#include "engine_log.h"

namespace camvex {

namespace {

// Brings the camera up in a fixed order: arguments, device, render start, sample gate, preview,
// and last the scan-button poll. A failure on the way undoes the steps already taken. Closing
// shuts the gate first, so that no sample is inside the engine when the preview, the device and
// the kept frame go. The firmware version, read through a device command, picks the model number
// for the button poll, whose callback leads back into the engine.
bool is_accepted_size(int width, int height) {
  constexpr int sizes[][2] = {{1600, 1200}, {2592, 1944}, {3264, 2448}, {4000, 3000},
                              {4160, 3120}, {4320, 3240}, {4608, 3456}};
  return std::any_of(std::begin(sizes), std::end(sizes),
                     [&](const int* size) { return size[0] == width && size[1] == height; });
}

void scan_button_pressed(void* user);

}  // namespace

// Only a missing camera and an unusable format keep codes of their own; any other device error
// becomes QC_ERR_LIBRARY.
int device_open_error(int device_code) {
  if (device_code == TDL_ERROR_NO_DEVICES) return CDLL_CamvexImp::QC_ERR_NO_CAMERA;
  if (device_code == TDL_ERROR_INVALID_STREAM_FORMAT || device_code == TDL_ERROR_SET_FORMAT)
    return CDLL_CamvexImp::QC_ERR_STREAM_FORMAT;
  return CDLL_CamvexImp::QC_ERR_LIBRARY;
}

void CDLL_Camvex::clear_view_state() {
  std::lock_guard view(view_lock_);
  full_rect_ = {};
  visible_rect_ = {};
  drag_ = {};
  capture_outline_ = {};
  overlay_outline_ = {};
}

void CDLL_Camvex::reset_device_state(int width, int height) {
  device_open_ = false;
  recording_ = false;
  {
    std::lock_guard view(view_lock_);
    angle_ = 0;
    zoom_ = 100;
    min_zoom_ = 100;
  }
  format_ = {0, width, height, 0};
}

int CDLL_Camvex::TAVO_OpenDevice(int index, int width, int height, int, int) {
  if (!initialised_) return QC_ERR_NOT_INITIALIZED;
  if (index != 0 && index != 1) return QC_ERR_DEVICE_INDEX;
  clear_view_state();
  if (device_open_) return QC_ERR_DEVICE_OPEN;
  reset_device_state(width, height);
  if (!is_accepted_size(width, height)) return QC_ERR_VIDEO_SIZE;

  if (int code = TDL_OpenDeviceEx(device_, host_window_, messages_.device_event, video_device_, &format_,
                                  video_callback, nullptr, this)) {
    log_line(u"TAVO_OpenDevice, TDL_OpenDeviceEx() error: %s", text_or_empty(TDL_GetErrorStr(code)));
    return device_open_error(code);
  }
  if (int code = post_render_command(font_file_.empty() ? kStart : kStartWithFont)) {
    // The device is already open here, so it has to be closed again before the error is returned.
    TDL_CloseDevice(device_);
    log_line(u"TAVO_OpenDevice, TGL_Startup() error: %s", text_or_empty(TGL_GetErrorStr(code)));
    return QC_ERR_LIBRARY;
  }
  // Frames may arrive as soon as the preview runs; the flag lets them through.
  device_open_ = true;
  sample_gate_.open();
  if (int code = TDL_StartPreview(device_)) {
    device_open_ = false;
    // Waits for samples that came in before the failure, so that the render cleanup and the close
    // below do not overlap with them.
    sample_gate_.close();
    log_line(u"TAVO_OpenDevice, TDL_StartPreview() error: %s", text_or_empty(TDL_GetErrorStr(code)));
    post_render_command(kCleanup);
    TDL_CloseDevice(device_);
    return QC_ERR_LIBRARY;
  }
  recompute_view();

  char version[64] = {};
  // The text is compared only when the read succeeded, so a camera that does not answer counts as
  // outside this family.
  firmware_family_ = GetFirmwareVersion(version) == 0 && std::strncmp(version, "YHW", 3) == 0;
  start_scan_poll(width);
  return QC_ERR_NONE;
}

// Within the firmware family a width of 4160 gives model 13 and any other 14. Outside it 2592
// gives 1 and the rest 2. A failed start is only logged, and the camera stays open without the
// button.
void CDLL_Camvex::start_scan_poll(int width) {
  int model = 2;
  if (firmware_family_)
    model = width == 4160 ? 13 : 14;
  else if (width == 2592)
    model = 1;
  if (int code = TDL_StartDetectHardwareScan(device_, model, scan_button_pressed, this))
    log_line(u"[%s--%d]TDL_StartDetectHardwareScan failed, error[%d]: %s", u"DLL_Camvex", 448, code,
             text_or_empty(TDL_GetErrorStr(code)));
}

int CDLL_Camvex::TAVO_CloseDevice(int) {
  if (!initialised_) return QC_ERR_NOT_INITIALIZED;
  if (recording_) return QC_ERR_BUSY;
  if (!device_open_) return QC_ERR_DEVICE_NOT_OPEN;
  device_open_ = false;
  recording_ = false;
  // A sample still being handed over ends before the camera, and what the sample touches, go.
  sample_gate_.close();
  TDL_StopPreview(device_);
  TDL_StopDetectHardwareScan(device_);
  // A failed close is logged and the teardown goes on; the caller gets the result of the render
  // cleanup instead.
  if (int code = TDL_CloseDevice(device_))
    log_line(u"TAVO_CloseDevice, TDL_CloseDevice() error: %s", text_or_empty(TDL_GetErrorStr(code)));
  const int result = post_render_command(kCleanup);
  free_kept_frame();
  std::lock_guard view(view_lock_);
  capture_outline_ = {};
  return result;
}

// The reply overwrites the command buffer, and its text starts after the first two bytes. The
// caller's buffer must hold at least 62 bytes, the last of which becomes the terminator.
int CDLL_Camvex::GetFirmwareVersion(char* out) {
  uint8_t command[64] = {0x7A, 0x10};
  const int code = TDL_RecvInstruct(device_, 29, command, 64);
  if (code != 0) {
    log_line(u"[--Line%d]Failure: Send CMD To FW For GetFirmwareVersion", 4176);
    return code;
  }
  std::memcpy(out, command + 2, 62);
  out[61] = '\0';
  return 0;
}

// The reply comes back in the same six bytes, with the three values at positions 2 to 4. On
// failure the outputs are left untouched.
int CDLL_Camvex::GetDeviceFocusState(int* a, int* b, int* c) {
  uint8_t command[6] = {0x7A, 0x21, 0, 0, 0, 0xA7};
  const int code = TDL_RecvInstruct(device_, 18, command, 6);
  if (code != 0) {
    log_line(u"[--Line%d]Failure: Send CMD To FW For GetDeviceFocusState", 4151);
    return code;
  }
  *a = command[2];
  *b = command[3];
  *c = command[4];
  return 0;
}

namespace {

void scan_button_pressed(void* user) {
  // The pointer is the engine that start_scan_poll passed along with this callback.
  auto* engine = static_cast<CDLL_Camvex*>(user);
  engine->post_trigger();
}

}  // namespace

}  // namespace camvex
