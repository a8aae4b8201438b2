// The camera side of the video control on LibTDL: a camera matched by part of its device path, a
// microphone by part of its name, their samples to one callback, and the camera's firmware channel.
#pragma once

#include <atomic>
#include <cstdint>

#include <tdl/tdl.h>
#include <win/types.h>

#include "media_formats.h"

class TavoLog;

inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);

// LibTDL's sample kinds as the callbacks see them.
inline constexpr int sample_mjpg = 0;
inline constexpr int sample_yuy2 = 1;
inline constexpr int sample_pcm = 10;

class TavoDShow {
 public:
  TavoDShow() = default;
  virtual ~TavoDShow() { Uninitialize(); }
  TavoDShow(const TavoDShow&) = delete;
  TavoDShow& operator=(const TavoDShow&) = delete;

  HRESULT Initialize(TavoLog* log);
  void Uninitialize();

  // MJPG at width x height (3072 x 1728 when either is 0); the formats say what the devices took.
  // E_POINTER when a name matches no device, S_FALSE without any camera, E_FAIL otherwise. Without
  // any microphone the camera opens alone and the audio format has no channels.
  HRESULT OpenDevice(TDL_FRAME_CALLBACK callback, void* user, HWND notify, UINT eventMessage, const char16_t* videoName,
                     VIDEOINFOHEADER* videoFormat, const char16_t* audioName, WAVEFORMATEX* audioFormat, int width,
                     int height);
  // A single-image camera at 1536 x 1152 in its own format, with its still pictures to stillCallback.
  HRESULT OpenDevice_V2(TDL_FRAME_CALLBACK videoCallback, TDL_FRAME_CALLBACK stillCallback, void* user, HWND notify,
                        UINT eventMessage, const char16_t* videoName, VIDEOINFOHEADER* videoFormat);
  HRESULT StartPreview();
  HRESULT PauseDevice(bool pause);
  HRESULT StopPreview();
  void CloseDevice();

  HRESULT SendCommand(int id, const void* data, int length);
  HRESULT RecvCommand(int id, void* buffer, int length);
  bool SetFirmwareSwitch(int on);
  // 2 when the camera went away (or nothing is open), else 0.
  int HandleEvents();
  // 0, 11 (no such control), 28 (the camera refused the value) or 1 (no camera open).
  int SetCameraProperty(int key, int value);

 private:
  HRESULT find_camera(const char16_t* name);
  // 0 with the microphone found, 1 when there is none at all, or E_POINTER.
  HRESULT find_microphone(const char16_t* name);
  HRESULT failed(int line, int code);
  void fill_video_format(const TDL_FORMAT& format, VIDEOINFOHEADER* videoFormat);

  CTDL* tdl_ = nullptr;
  TavoLog* log_ = nullptr;
  std::atomic<int> device_lost_{0};
};
