// Opening a camera (and microphone), preview state, device events.
#include "handle.h"
#include "text.h"

#include <cerrno>

using namespace tdl;

namespace {

int formatCodeOf(uint32_t fourcc) { return fourcc == fourccMjpg ? 0 : fourcc == fourccYuy2 ? 1 : -1; }

// The first device whose text (path or name) contains the key, bound for use.
template <typename Device, typename Entry>
int findDevice(CTDL& handle, std::vector<Entry> entries, std::u16string Entry::*text, const char16_t* key,
               const char* kind, std::unique_ptr<Device>& device) {
  for (Entry& entry : entries) {
    if (!contains(entry.*text, key)) continue;
    if (Status status = entry.bind(device))
      logLine(handle.log, "TDL::GetDeviceFilter::BindToObject() error: 0x%0x", status);
    break;
  }
  if (device) return 0;
  logLine(handle.log, "a %s(%s) device was not found", kind, utf8Of(key).c_str());
  return TDL_ERROR_NO_DEVICES;
}

// Sets the requested subtype and size, then reports what the camera took.
int negotiate(CTDL& handle, Camera& camera, TDL_FORMAT& video) {
  VideoMode mode;
  if (Status status = camera.getMode(mode)) {
    logLine(handle.log, "TDL::GetMediaType::GetFormat() error: 0x%0x", status);
    return TDL_ERROR_GET_FORMAT;
  }
  if (video.format == 0)
    mode.fourcc = fourccMjpg;
  else if (video.format == 1)
    mode.fourcc = fourccYuy2;
  if (video.width > 0 && video.height > 0) {
    mode.width = video.width;
    mode.height = video.height;
  }
  if (Status status = camera.setMode(mode)) {
    logLine(handle.log, "TDL::SetMediaType::SetFormat() error: 0x%0x", status);
    return TDL_ERROR_SET_FORMAT;
  }
  if (Status status = camera.getMode(mode)) {
    logLine(handle.log, "TDL::GetMediaType::GetFormat() error: 0x%0x", status);
    return TDL_ERROR_GET_FORMAT;
  }
  video.format = formatCodeOf(mode.fourcc);
  video.width = mode.width;
  video.height = mode.height;
  video.fps = mode.frameTime > 0 ? int(10'000'000 / mode.frameTime) : 0;
  return video.format == -1 ? TDL_ERROR_INVALID_STREAM_FORMAT : 0;
}

int openCameraBranch(CTDL& handle, HWND window, UINT message, const char16_t* videoKey, TDL_FORMAT& video,
                     TDL_FRAME_CALLBACK callback, void* user) {
  // A watch still running would poll the camera that is about to go.
  handle.scanWatch.stop();
  handle.session.close();
  handle.session.setNotify(window, message);
  std::unique_ptr<Camera> camera;
  if (int code = findDevice(handle, listCameras(handle.log), &CameraEntry::devicePath, videoKey, "video", camera))
    return code;
  if (int code = negotiate(handle, *camera, video)) return code;
  handle.session.attachCamera(std::move(camera), {video.format, video.width, video.height, callback, user});
  return 0;
}

// The still pin: UVC has none, so a still is the next frame of the stream after the camera's still trigger.
int openStillBranch(CTDL& handle, const TDL_FORMAT& video, TDL_FRAME_CALLBACK stillCallback, void* user) {
  if (!handle.session.camera()->hasStillPin()) {
    logLine(handle.log, "TDL::CreateFilterGraph::FindPin(PIN_CATEGORY_STILL, PINDIR_OUTPUT) error: 0x%0x", ENOENT);
    return TDL_ERROR_FIND_PIN;
  }
  handle.session.attachStill({video.format, 0, 0, stillCallback, user});
  return 0;
}

int openAudioBranch(CTDL& handle, const char16_t* audioKey, TDL_AUDIO_FORMAT& audio, TDL_FRAME_CALLBACK callback,
                    void* user) {
  std::unique_ptr<Microphone> microphone;
  if (int code = findDevice(handle, listMicrophones(handle.log), &MicrophoneEntry::friendlyName, audioKey, "audio",
                            microphone))
    return code;
  AudioFormat format;
  if (Status status = microphone->format(format)) {
    logLine(handle.log, "TDL::GetMediaType::GetFormat() error: 0x%0x", status);
    return TDL_ERROR_GET_FORMAT;
  }
  audio = {format.formatTag, format.channels, format.samplesPerSec, format.bitsPerSample};
  handle.session.attachMicrophone(std::move(microphone), {10, 0, 0, callback, user});
  return 0;
}

int closedAfter(CTDL& handle, int code) {
  if (code != 0) handle.session.close();
  return code;
}

}  // namespace

TDL_API int TDL_OpenDevice(CTDL* handle, HWND notifyWindow, UINT notifyMessage, const char16_t* videoKey,
                           TDL_FORMAT* video, TDL_FRAME_CALLBACK videoCallback, const char16_t* audioKey,
                           TDL_AUDIO_FORMAT* audio, TDL_FRAME_CALLBACK audioCallback, void* user) {
  if (!handle) return TDL_ERROR_INVALID_HANDLE;
  if (!videoKey || !video || !videoCallback || !audioKey || !audio || !audioCallback) return TDL_ERROR_NULL_POINTER;
  if (!handle->started) return faultResult(*handle, "OpenDevice", EINVAL);
  int code = openCameraBranch(*handle, notifyWindow, notifyMessage, videoKey, *video, videoCallback, user);
  if (code == 0) code = openAudioBranch(*handle, audioKey, *audio, audioCallback, user);
  return closedAfter(*handle, code);
}

TDL_API int TDL_OpenDeviceEx(CTDL* handle, HWND notifyWindow, UINT notifyMessage, const char16_t* videoKey,
                             TDL_FORMAT* video, TDL_FRAME_CALLBACK videoCallback, TDL_FRAME_CALLBACK stillCallback,
                             void* user) {
  if (!handle) return TDL_ERROR_INVALID_HANDLE;
  if (!videoKey || !video || !videoCallback) return TDL_ERROR_NULL_POINTER;
  if (!handle->started) return faultResult(*handle, "OpenDeviceEx", EINVAL);
  int code = openCameraBranch(*handle, notifyWindow, notifyMessage, videoKey, *video, videoCallback, user);
  if (code == 0 && stillCallback) code = openStillBranch(*handle, *video, stillCallback, user);
  return closedAfter(*handle, code);
}

TDL_API int TDL_CloseDevice(CTDL* handle) {
  if (!handle) return TDL_ERROR_INVALID_HANDLE;
  handle->scanWatch.stop();
  handle->session.close();
  return 0;
}

TDL_API int TDL_StartPreview(CTDL* handle) {
  if (!handle) return TDL_ERROR_INVALID_HANDLE;
  if (!openCamera(*handle, "StartPreview")) return TDL_ERROR_GENERAL;
  if (Status status = handle->session.run()) {
    logLine(handle->log, "TDL::StartPreview::Run() error: 0x%0x", status);
    return TDL_ERROR_RUN;
  }
  return 0;
}

TDL_API int TDL_PausePreview(CTDL* handle, int pause) {
  if (!handle) return TDL_ERROR_INVALID_HANDLE;
  if (pause == 0) return TDL_StartPreview(handle);
  if (!openCamera(*handle, "PausePreview")) return TDL_ERROR_GENERAL;
  if (Status status = handle->session.pause()) {
    logLine(handle->log, "TDL::PausePreview::Pause() error: 0x%0x", status);
    return TDL_ERROR_PAUSE;
  }
  return 0;
}

TDL_API int TDL_StopPreview(CTDL* handle) {
  if (!handle) return TDL_ERROR_INVALID_HANDLE;
  if (Status status = handle->session.stop()) {
    logLine(handle->log, "TDL::StopPreview::Stop() error: 0x%0x", status);
    return TDL_ERROR_STOP;
  }
  return 0;
}

TDL_API int TDL_GetDeviceStatus(CTDL* handle) {
  if (!handle) return 2;
  return handle->session.takeDeviceLost() ? 2 : 1;
}

// Linux cameras have no driver property pages; the host's own settings window covers the properties.
TDL_API int TDL_DisplayProperty(CTDL* handle, HWND) {
  if (!handle) return TDL_ERROR_INVALID_HANDLE;
  if (!handle->session.isOpen()) return TDL_ERROR_GENERAL;
  logLine(handle->log, "TDL::DisplayProperty::QueryInterface() error: 0x%0x", ENOTSUP);
  return TDL_ERROR_QUERY_INTERFACE;
}
