// Opening a camera (and microphone), preview state, device events.
#include "handle.h"
#include "log_line.h"

#include <win/text.h>

#include <cerrno>

using namespace tdl;

namespace {

// Implements the exported calls that open and close devices, control the preview and report the
// device state. An open first stops the scan watch and closes the old session, then finds a device
// by a piece of its path or name, settles its format and attaches it to the handle's session. The
// preview calls afterwards act on that session. Most bodies run inside guarded, while
// closed_on_failure closes the session when an opening step throws and passes the exception on.
int format_code_of(uint32_t fourcc) { return fourcc == kFourccMjpg ? 0 : fourcc == kFourccYuy2 ? 1 : -1; }

// The first device whose text (path or name) contains the key, bound for use.
template <typename Device, typename Entry>
std::unique_ptr<Device> find_device(CTDL& handle, std::vector<Entry> entries, std::u16string Entry::*text,
                                    const char16_t* key, const char* kind) {
  std::unique_ptr<Device> device;
  for (Entry& entry : entries) {
    if (!contains(entry.*text, key)) continue;
    // A failed bind is only logged here and the search still ends, so a later device that also
    // matches is not tried. The caller then gets the same error as for no match.
    if (Status status = entry.bind(device))
      log_line(handle.log, "TDL::GetDeviceFilter::BindToObject() error: 0x%0x", status);
    break;
  }
  if (!device) fail(TDL_ERROR_NO_DEVICES, "a %s(%s) device was not found", kind, win::utf16_to_utf8(key).c_str());
  return device;
}

void read_mode(Camera& camera, VideoMode& mode) {
  if (Status status = camera.get_mode(mode))
    fail(TDL_ERROR_GET_FORMAT, "TDL::GetMediaType::GetFormat() error: 0x%0x", status);
}

// Sets the requested subtype and size, then reports what the camera took.
void negotiate(Camera& camera, TDL_FORMAT& video) {
  VideoMode mode;
  // Starts from the camera's current mode, so whatever the host leaves open keeps its present
  // value. A format other than 0 or 1 keeps the current pixel format.
  read_mode(camera, mode);
  if (video.format == 0)
    mode.fourcc = kFourccMjpg;
  else if (video.format == 1)
    mode.fourcc = kFourccYuy2;
  // The size counts only as a pair; with a width of 1280 and a height of 0 the camera's own size
  // stays.
  if (video.width > 0 && video.height > 0) {
    mode.width = video.width;
    mode.height = video.height;
  }
  if (Status status = camera.set_mode(mode))
    fail(TDL_ERROR_SET_FORMAT, "TDL::SetMediaType::SetFormat() error: 0x%0x", status);
  // Read back because the camera may settle on another mode than the one asked for, and the host
  // must size its buffers by the real one.
  read_mode(camera, mode);
  video.format = format_code_of(mode.fourcc);
  video.width = mode.width;
  video.height = mode.height;
  // Whole frames per second, rounded down: a frame time of 333333 gives 30 and 333667 gives 29. An
  // unknown frame time of 0 gives 0 instead of a division by zero.
  video.fps = mode.frame_time > 0 ? int(10'000'000 / mode.frame_time) : 0;
  // Comes after the fields are filled, so the host's structure already shows the size and the
  // format -1 when this fails.
  require(video.format != -1, TDL_ERROR_INVALID_STREAM_FORMAT);
}

void open_camera_branch(CTDL& handle, HWND window, UINT message, const char16_t* videoKey, TDL_FORMAT& video,
                        TDL_FRAME_CALLBACK callback, void* user) {
  // A watch still running would poll the camera that is about to go.
  handle.scan_watch.stop();
  // The old session is closed before the search, so the same camera can be opened again. A failed
  // search therefore leaves the handle without its former device.
  handle.session.close();
  handle.session.set_notify(window, message);
  auto camera = find_device<Camera>(handle, list_cameras(handle.log), &CameraEntry::devicePath, videoKey, "video");
  negotiate(*camera, video);
  // The session takes over the camera only after negotiation, and the callback is registered with
  // the settled format and size, not the requested ones.
  handle.session.attach_camera(std::move(camera), {video.format, video.width, video.height, callback, user});
}

// The still pin: UVC has none, so a still is the next frame of the stream after the camera's still trigger.
void open_still_branch(CTDL& handle, const TDL_FORMAT& video, TDL_FRAME_CALLBACK stillCallback, void* user) {
  if (!handle.session.camera()->has_still_pin())
    fail(TDL_ERROR_FIND_PIN, "TDL::CreateFilterGraph::FindPin(PIN_CATEGORY_STILL, PINDIR_OUTPUT) error: 0x%0x", ENOENT);
  handle.session.attach_still({video.format, 0, 0, stillCallback, user});
}

void open_audio_branch(CTDL& handle, const char16_t* audioKey, TDL_AUDIO_FORMAT& audio, TDL_FRAME_CALLBACK callback,
                       void* user) {
  auto microphone =
      find_device<Microphone>(handle, list_microphones(handle.log), &MicrophoneEntry::friendlyName, audioKey, "audio");
  AudioFormat format;
  // The format is asked for before the session takes the microphone, since ownership moves away
  // below.
  if (Status status = microphone->format(format))
    fail(TDL_ERROR_GET_FORMAT, "TDL::GetMediaType::GetFormat() error: 0x%0x", status);
  audio = {format.formatTag, format.channels, format.samplesPerSec, format.bitsPerSample};
  handle.session.attach_microphone(std::move(microphone), {10, 0, 0, callback, user});
}

// Runs the opening steps; a failed step leaves no half-open device behind.
template <typename Steps>
void closed_on_failure(CTDL& handle, Steps&& steps) {
  try {
    steps();
  } catch (...) {
    // Also covers a camera that was attached before a later branch failed, such as when the audio
    // device is not found.
    handle.session.close();
    throw;
  }
}

}  // namespace

TDL_API int TDL_OpenDevice(CTDL* handle, HWND notifyWindow, UINT notifyMessage, const char16_t* videoKey,
                           TDL_FORMAT* video, TDL_FRAME_CALLBACK videoCallback, const char16_t* audioKey,
                           TDL_AUDIO_FORMAT* audio, TDL_FRAME_CALLBACK audioCallback, void* user) {
  return guarded(handle, [&] {
    CTDL& checked_handle = checked(handle);
    // Both keys and both callbacks are required here; a host without a microphone has to use
    // TDL_OpenDeviceEx.
    require(videoKey && video && videoCallback && audioKey && audio && audioCallback, TDL_ERROR_NULL_POINTER);
    require_started(checked_handle, "OpenDevice");
    closed_on_failure(checked_handle, [&] {
      open_camera_branch(checked_handle, notifyWindow, notifyMessage, videoKey, *video, videoCallback, user);
      open_audio_branch(checked_handle, audioKey, *audio, audioCallback, user);
    });
  });
}

TDL_API int TDL_OpenDeviceEx(CTDL* handle, HWND notifyWindow, UINT notifyMessage, const char16_t* videoKey,
                             TDL_FORMAT* video, TDL_FRAME_CALLBACK videoCallback, TDL_FRAME_CALLBACK stillCallback,
                             void* user) {
  return guarded(handle, [&] {
    CTDL& checked_handle = checked(handle);
    require(videoKey && video && videoCallback, TDL_ERROR_NULL_POINTER);
    require_started(checked_handle, "OpenDeviceEx");
    closed_on_failure(checked_handle, [&] {
      open_camera_branch(checked_handle, notifyWindow, notifyMessage, videoKey, *video, videoCallback, user);
      // The still branch is optional and must follow the camera branch, because it asks the
      // session's attached camera and uses the settled video format.
      if (stillCallback) open_still_branch(checked_handle, *video, stillCallback, user);
    });
  });
}

TDL_API int TDL_CloseDevice(CTDL* handle) {
  return guarded(handle, [&] {
    CTDL& checked_handle = checked(handle);
    // The watch is stopped first for the same reason as on opening.
    checked_handle.scan_watch.stop();
    checked_handle.session.close();
  });
}

TDL_API int TDL_StartPreview(CTDL* handle) {
  return guarded(handle, [&] {
    CTDL& checked_handle = checked(handle);
    open_camera(checked_handle, "StartPreview");
    if (Status status = checked_handle.session.run())
      fail(TDL_ERROR_RUN, "TDL::StartPreview::Run() error: 0x%0x", status);
  });
}

TDL_API int TDL_PausePreview(CTDL* handle, int pause) {
  // Zero means resume, which is the same as starting; that call makes its own handle checks, so it
  // is left outside guarded here.
  if (pause == 0) return TDL_StartPreview(handle);
  return guarded(handle, [&] {
    CTDL& checked_handle = checked(handle);
    open_camera(checked_handle, "PausePreview");
    if (Status status = checked_handle.session.pause())
      fail(TDL_ERROR_PAUSE, "TDL::PausePreview::Pause() error: 0x%0x", status);
  });
}

TDL_API int TDL_StopPreview(CTDL* handle) {
  return guarded(handle, [&] {
    if (Status status = checked(handle).session.stop())
      fail(TDL_ERROR_STOP, "TDL::StopPreview::Stop() error: 0x%0x", status);
  });
}

// 2 when the device is gone (or the handle is missing), 1 while it works: a state, not an error code.
TDL_API int TDL_GetDeviceStatus(CTDL* handle) {
  // Answered before the handle is touched, as this call does not go through guarded.
  if (!handle) return 2;
  return handle->session.take_device_lost() ? 2 : 1;
}

// Linux cameras have no driver property pages; the host's own settings window covers the properties.
TDL_API int TDL_DisplayProperty(CTDL* handle, HWND) {
  return guarded(handle, [&] {
    require(checked(handle).session.is_open(), TDL_ERROR_GENERAL);
    // An open device still ends in this error; the check above only gives a handle without one the
    // general code instead.
    fail(TDL_ERROR_QUERY_INTERFACE, "TDL::DisplayProperty::QueryInterface() error: 0x%0x", ENOTSUP);
  });
}
