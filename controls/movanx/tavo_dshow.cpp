// The camera side of the video control on LibTDL.
#include "tavo_dshow.h"

#include <string_view>

#include <tul/tul.h>

#include "log/tavo_log.h"

namespace {

// Drives a camera and an optional microphone through one LibTDL handle. Initialize() must create
// the handle before anything is opened; opening looks the devices up by name, negotiates a format
// and reports it back, and StartPreview() follows. Library codes mostly go to the log while the
// caller gets an HRESULT. HandleEvents() notes a lost device in device_lost_, which the next
// opening clears.
constexpr int default_width = 3072;
constexpr int default_height = 1728;
constexpr int single_image_width = 1536;
constexpr int single_image_height = 1152;
constexpr int keep_camera_format = 2;

// Whether an entry of a LibTDL device list has a text containing the name; the list is freed.
template <typename Field>
int count_matches(TDL_DEVICE* list, int count, Field field, const char16_t* name) {
  int matches = 0;
  const std::u16string_view wanted = name != nullptr ? name : u"";
  for (int i = 0; i < count; ++i) {
    if (std::u16string_view(list[i].*field).find(wanted) != std::u16string_view::npos) ++matches;
    // Each entry owns a separate resolutions block, which has to be freed before the list that
    // points to it.
    TUL_Free(list[i].resolutions);
  }
  TUL_Free(list);
  return matches;
}

}  // namespace

HRESULT TavoDShow::Initialize(TavoLog* log) {
  log_ = log;
  if (tdl_ != nullptr) return S_OK;
  tdl_ = TDL_Create();
  if (tdl_ == nullptr) return failed(__LINE__, 1);
  if (const int code = TDL_Startup(tdl_, nullptr)) {
    // Resets tdl_ to null so that a later Initialize() tries again; a handle left behind would
    // make it return S_OK without a successful startup.
    Uninitialize();
    return failed(__LINE__, code);
  }
  return S_OK;
}

void TavoDShow::Uninitialize() {
  if (tdl_ == nullptr) return;
  TDL_CloseDevice(tdl_);
  TDL_Cleanup(tdl_);
  TDL_Delete(tdl_);
  tdl_ = nullptr;
}

HRESULT TavoDShow::failed(int line, int code) {
  TavoLog::Print(log_, "line: %d, error: 0x%0x", line, code);
  return E_FAIL;
}

// Three outcomes besides a library failure: S_OK for a match, S_FALSE when there are no cameras at
// all, and E_POINTER when there are some but none matches. TDL_ERROR_NO_DEVICES counts as an empty
// list, not as a failure.
HRESULT TavoDShow::find_camera(const char16_t* name) {
  int count = 0;
  TDL_DEVICE* list = nullptr;
  const int code = TDL_GetDeviceList(tdl_, &count, &list);
  if (code != 0 && code != TDL_ERROR_NO_DEVICES) return failed(__LINE__, code);
  if (count == 0) {
    TUL_Free(list);
    TavoLog::Print(log_, "line: %d, error: 0x%0x", __LINE__, S_FALSE);
    return S_FALSE;
  }
  return count_matches(list, count, &TDL_DEVICE::devicePath, name) > 0 ? S_OK : E_POINTER;
}

// Answers like find_camera(), but compares the friendly name instead of the device path.
HRESULT TavoDShow::find_microphone(const char16_t* name) {
  int count = 0;
  TDL_DEVICE* list = nullptr;
  const int code = TDL_GetAudioDeviceList(tdl_, &count, &list);
  if (code != 0 && code != TDL_ERROR_NO_DEVICES) return failed(__LINE__, code);
  if (count == 0) {
    TUL_Free(list);
    return S_FALSE;
  }
  return count_matches(list, count, &TDL_DEVICE::friendlyName, name) > 0 ? S_OK : E_POINTER;
}

void TavoDShow::fill_video_format(const TDL_FORMAT& format, VIDEOINFOHEADER* videoFormat) {
  videoFormat->biWidth = format.width;
  videoFormat->biHeight = format.height;
  // Converts a rate to 100 ns units: 30 becomes 333333, which frames_per_second() turns back into
  // 30. An unknown rate stays 0, and the recording then uses its fallback.
  videoFormat->AvgTimePerFrame = format.fps > 0 ? 10'000'000 / format.fps : 0;
  TavoLog::Print(log_, "Video: width: %d, height: %d, fps: %lld", format.width, format.height,
                 static_cast<long long>(format.fps));
}

HRESULT TavoDShow::OpenDevice(TDL_FRAME_CALLBACK callback, void* user, HWND notify, UINT eventMessage,
                              const char16_t* videoName, VIDEOINFOHEADER* videoFormat, const char16_t* audioName,
                              WAVEFORMATEX* audioFormat, int width, int height) {
  if (tdl_ == nullptr || videoFormat == nullptr || audioFormat == nullptr) return E_FAIL;
  device_lost_ = 0;
  // S_FALSE is not zero and returns here as well, so a caller must compare with S_OK; a mere
  // success test would accept a camera that was never opened.
  if (const HRESULT found = find_camera(videoName)) return found;
  const HRESULT microphone = find_microphone(audioName);
  // Only negative codes stop the opening: a microphone that is named but not found is an error,
  // while S_FALSE, no microphone at all, goes on with pictures only.
  if (microphone < 0) return microphone;
  // The requested size counts only if both sides are positive; 1280 x 0 gives the full default of
  // 3072 x 1728.
  TDL_FORMAT video{sample_mjpg, width > 0 && height > 0 ? width : default_width,
                   width > 0 && height > 0 ? height : default_height, 0};
  // Stays zeroed without a microphone, so audioFormat reports 0 channels, which Recording::start()
  // takes as pictures only.
  TDL_AUDIO_FORMAT audio{};
  int code = 0;
  if (microphone == S_OK) {
    code = TDL_OpenDevice(tdl_, notify, eventMessage, videoName, &video, callback, audioName, &audio, callback, user);
  } else {
    TavoLog::Print(log_, "no audio input device: the camera records pictures only");
    code = TDL_OpenDeviceEx(tdl_, notify, eventMessage, videoName, &video, callback, nullptr, user);
  }
  if (code != 0) {
    TavoLog::Print(log_, "line: %d, width: %d, height: %d, error: 0x%0x", __LINE__, video.width, video.height, code);
    CloseDevice();
    return E_FAIL;
  }
  fill_video_format(video, videoFormat);
  *audioFormat = {audio.channels, audio.samplesPerSec, audio.bitsPerSample};
  if (microphone == S_OK) {
    TavoLog::Print(log_, "Audio: channels: %d, sample_rate: %d, bits_per_sample: %d", audio.channels,
                   int(audio.samplesPerSec), audio.bitsPerSample);
  }
  return S_OK;
}

HRESULT TavoDShow::OpenDevice_V2(TDL_FRAME_CALLBACK videoCallback, TDL_FRAME_CALLBACK stillCallback, void* user,
                                 HWND notify, UINT eventMessage, const char16_t* videoName,
                                 VIDEOINFOHEADER* videoFormat) {
  if (tdl_ == nullptr || videoFormat == nullptr) return E_FAIL;
  device_lost_ = 0;
  if (const HRESULT found = find_camera(videoName)) return found;
  // The size is fixed here, and the caller learns the resulting format through videoFormat.
  TDL_FORMAT video{keep_camera_format, single_image_width, single_image_height, 0};
  if (const int code =
          TDL_OpenDeviceEx(tdl_, notify, eventMessage, videoName, &video, videoCallback, stillCallback, user)) {
    TavoLog::Print(log_, "line: %d, width: %d, height: %d, error: 0x%0x", __LINE__, video.width, video.height, code);
    CloseDevice();
    return E_FAIL;
  }
  fill_video_format(video, videoFormat);
  return S_OK;
}

HRESULT TavoDShow::StartPreview() {
  if (const int code = TDL_StartPreview(tdl_)) return failed(__LINE__, code);
  return S_OK;
}

HRESULT TavoDShow::PauseDevice(bool pause) {
  // Resuming starts the preview again; the library's pause call is used only for pausing.
  if (!pause) return StartPreview();
  return TDL_PausePreview(tdl_, 1) == 0 ? S_OK : E_FAIL;
}

HRESULT TavoDShow::StopPreview() {
  // Without a handle there is nothing to stop, which counts as success.
  if (tdl_ == nullptr) return S_OK;
  if (const int code = TDL_StopPreview(tdl_)) return failed(__LINE__, code);
  return S_OK;
}

void TavoDShow::CloseDevice() {
  if (tdl_ != nullptr) TDL_CloseDevice(tdl_);
}

HRESULT TavoDShow::SendCommand(int id, const void* data, int length) {
  if (const int code = TDL_SendInstruct(tdl_, id, static_cast<const uint8_t*>(data), length)) {
    return failed(__LINE__, code);
  }
  return S_OK;
}

HRESULT TavoDShow::RecvCommand(int id, void* buffer, int length) {
  if (const int code = TDL_RecvInstruct(tdl_, id, static_cast<uint8_t*>(buffer), length)) {
    return failed(__LINE__, code);
  }
  return S_OK;
}

bool TavoDShow::SetFirmwareSwitch(int on) {
  // Only the value 1 sets the third byte to 0x01; 2 or -1 sends 0x00 just as 0 does. The bytes not
  // listed are zero, and all 256 are sent.
  uint8_t frame[256] = {0x7A, 0x90, uint8_t(on == 1 ? 0x01 : 0x00), 0x00, 0xA7};
  return SendCommand(18, frame, sizeof frame) == S_OK;
}

// Returns 2 for a lost device and also when there is no handle, otherwise 0. device_lost_ is not
// cleared here, even if a later status is good.
int TavoDShow::HandleEvents() {
  if (tdl_ == nullptr || TDL_GetDeviceStatus(tdl_) == 2) {
    device_lost_ = 1;
    return 2;
  }
  return 0;
}

// Returns plain numbers, not HRESULTs: 0 for success, 28 for TDL_ERROR_SET_PROPERTY, 1 for the
// library's code 1 and 11 for anything else. The library's own code appears only in the log.
int TavoDShow::SetCameraProperty(int key, int value) {
  const int code = TDL_SetControlPropertyManual(tdl_, key, value);
  if (code == 0) return 0;
  TavoLog::Print(log_, "line: %d, error: 0x%0x", __LINE__, code);
  if (code == TDL_ERROR_SET_PROPERTY) return 28;
  return code == 1 ? 1 : 11;
}
