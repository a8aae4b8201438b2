// Opening a camera (and microphone), preview state, device events.
#include "handle.h"
#include "text.h"

#include <cerrno>

using namespace tdl;

namespace {

int format_code_of(uint32_t fourcc) { return fourcc == kFourccMjpg ? 0 : fourcc == kFourccYuy2 ? 1 : -1; }

// The first device whose text (path or name) contains the key, bound for use.
template <typename Device, typename Entry>
int find_device(CTDL& handle, std::vector<Entry> entries, std::u16string Entry::*text, const char16_t* key,
                const char* kind, std::unique_ptr<Device>& device) {
  for (Entry& entry : entries) {
    if (!contains(entry.*text, key)) continue;
    if (Status status = entry.bind(device))
      log_line(handle.log, "TDL::GetDeviceFilter::BindToObject() error: 0x%0x", status);
    break;
  }
  if (device) return 0;
  log_line(handle.log, "a %s(%s) device was not found", kind, utf8_of(key).c_str());
  return TDL_ERROR_NO_DEVICES;
}

// Sets the requested subtype and size, then reports what the camera took.
int negotiate(CTDL& handle, Camera& camera, TDL_FORMAT& video) {
  VideoMode mode;
  if (Status status = camera.get_mode(mode)) {
    log_line(handle.log, "TDL::GetMediaType::GetFormat() error: 0x%0x", status);
    return TDL_ERROR_GET_FORMAT;
  }
  if (video.format == 0)
    mode.fourcc = kFourccMjpg;
  else if (video.format == 1)
    mode.fourcc = kFourccYuy2;
  if (video.width > 0 && video.height > 0) {
    mode.width = video.width;
    mode.height = video.height;
  }
  if (Status status = camera.set_mode(mode)) {
    log_line(handle.log, "TDL::SetMediaType::SetFormat() error: 0x%0x", status);
    return TDL_ERROR_SET_FORMAT;
  }
  if (Status status = camera.get_mode(mode)) {
    log_line(handle.log, "TDL::GetMediaType::GetFormat() error: 0x%0x", status);
    return TDL_ERROR_GET_FORMAT;
  }
  video.format = format_code_of(mode.fourcc);
  video.width = mode.width;
  video.height = mode.height;
  video.fps = mode.frame_time > 0 ? int(10'000'000 / mode.frame_time) : 0;
  return video.format == -1 ? TDL_ERROR_INVALID_STREAM_FORMAT : 0;
}

int open_camera_branch(CTDL& handle, HWND window, UINT message, const char16_t* videoKey, TDL_FORMAT& video,
                       TDL_FRAME_CALLBACK callback, void* user) {
  // A watch still running would poll the camera that is about to go.
  handle.scan_watch.stop();
  handle.session.close();
  handle.session.set_notify(window, message);
  std::unique_ptr<Camera> camera;
  if (int code = find_device(handle, list_cameras(handle.log), &CameraEntry::devicePath, videoKey, "video", camera))
    return code;
  if (int code = negotiate(handle, *camera, video)) return code;
  handle.session.attach_camera(std::move(camera), {video.format, video.width, video.height, callback, user});
  return 0;
}

// The still pin: UVC has none, so a still is the next frame of the stream after the camera's still trigger.
int open_still_branch(CTDL& handle, const TDL_FORMAT& video, TDL_FRAME_CALLBACK stillCallback, void* user) {
  if (!handle.session.camera()->has_still_pin()) {
    log_line(handle.log, "TDL::CreateFilterGraph::FindPin(PIN_CATEGORY_STILL, PINDIR_OUTPUT) error: 0x%0x", ENOENT);
    return TDL_ERROR_FIND_PIN;
  }
  handle.session.attach_still({video.format, 0, 0, stillCallback, user});
  return 0;
}

int open_audio_branch(CTDL& handle, const char16_t* audioKey, TDL_AUDIO_FORMAT& audio, TDL_FRAME_CALLBACK callback,
                      void* user) {
  std::unique_ptr<Microphone> microphone;
  if (int code = find_device(handle, list_microphones(handle.log), &MicrophoneEntry::friendlyName, audioKey, "audio",
                             microphone))
    return code;
  AudioFormat format;
  if (Status status = microphone->format(format)) {
    log_line(handle.log, "TDL::GetMediaType::GetFormat() error: 0x%0x", status);
    return TDL_ERROR_GET_FORMAT;
  }
  audio = {format.formatTag, format.channels, format.samplesPerSec, format.bitsPerSample};
  handle.session.attach_microphone(std::move(microphone), {10, 0, 0, callback, user});
  return 0;
}

int closed_after(CTDL& handle, int code) {
  if (code != 0) handle.session.close();
  return code;
}

}  // namespace

TDL_API int TDL_OpenDevice(CTDL* handle, HWND notifyWindow, UINT notifyMessage, const char16_t* videoKey,
                           TDL_FORMAT* video, TDL_FRAME_CALLBACK videoCallback, const char16_t* audioKey,
                           TDL_AUDIO_FORMAT* audio, TDL_FRAME_CALLBACK audioCallback, void* user) {
  if (!handle) return TDL_ERROR_INVALID_HANDLE;
  if (!videoKey || !video || !videoCallback || !audioKey || !audio || !audioCallback) return TDL_ERROR_NULL_POINTER;
  if (!handle->started) return fault_result(*handle, "OpenDevice", EINVAL);
  int code = open_camera_branch(*handle, notifyWindow, notifyMessage, videoKey, *video, videoCallback, user);
  if (code == 0) code = open_audio_branch(*handle, audioKey, *audio, audioCallback, user);
  return closed_after(*handle, code);
}

TDL_API int TDL_OpenDeviceEx(CTDL* handle, HWND notifyWindow, UINT notifyMessage, const char16_t* videoKey,
                             TDL_FORMAT* video, TDL_FRAME_CALLBACK videoCallback, TDL_FRAME_CALLBACK stillCallback,
                             void* user) {
  if (!handle) return TDL_ERROR_INVALID_HANDLE;
  if (!videoKey || !video || !videoCallback) return TDL_ERROR_NULL_POINTER;
  if (!handle->started) return fault_result(*handle, "OpenDeviceEx", EINVAL);
  int code = open_camera_branch(*handle, notifyWindow, notifyMessage, videoKey, *video, videoCallback, user);
  if (code == 0 && stillCallback) code = open_still_branch(*handle, *video, stillCallback, user);
  return closed_after(*handle, code);
}

TDL_API int TDL_CloseDevice(CTDL* handle) {
  if (!handle) return TDL_ERROR_INVALID_HANDLE;
  handle->scan_watch.stop();
  handle->session.close();
  return 0;
}

TDL_API int TDL_StartPreview(CTDL* handle) {
  if (!handle) return TDL_ERROR_INVALID_HANDLE;
  if (!open_camera(*handle, "StartPreview")) return TDL_ERROR_GENERAL;
  if (Status status = handle->session.run()) {
    log_line(handle->log, "TDL::StartPreview::Run() error: 0x%0x", status);
    return TDL_ERROR_RUN;
  }
  return 0;
}

TDL_API int TDL_PausePreview(CTDL* handle, int pause) {
  if (!handle) return TDL_ERROR_INVALID_HANDLE;
  if (pause == 0) return TDL_StartPreview(handle);
  if (!open_camera(*handle, "PausePreview")) return TDL_ERROR_GENERAL;
  if (Status status = handle->session.pause()) {
    log_line(handle->log, "TDL::PausePreview::Pause() error: 0x%0x", status);
    return TDL_ERROR_PAUSE;
  }
  return 0;
}

TDL_API int TDL_StopPreview(CTDL* handle) {
  if (!handle) return TDL_ERROR_INVALID_HANDLE;
  if (Status status = handle->session.stop()) {
    log_line(handle->log, "TDL::StopPreview::Stop() error: 0x%0x", status);
    return TDL_ERROR_STOP;
  }
  return 0;
}

TDL_API int TDL_GetDeviceStatus(CTDL* handle) {
  if (!handle) return 2;
  return handle->session.take_device_lost() ? 2 : 1;
}

// Linux cameras have no driver property pages; the host's own settings window covers the properties.
TDL_API int TDL_DisplayProperty(CTDL* handle, HWND) {
  if (!handle) return TDL_ERROR_INVALID_HANDLE;
  if (!handle->session.is_open()) return TDL_ERROR_GENERAL;
  log_line(handle->log, "TDL::DisplayProperty::QueryInterface() error: 0x%0x", ENOTSUP);
  return TDL_ERROR_QUERY_INTERFACE;
}
