// Movanx's exported interface: the video grabber class, the records it hands its host and its codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include <tgl/tgl.h>
#include <win/types.h>

// A device context exists only as a name on Linux: the grabber draws through the host window's
// native surface and ignores the value.
struct HDC__;
using HDC = HDC__*;

enum FFmpeg_Error : int {
  FFMPEG_ERROR_NONE = 0,
  FFMPEG_ERROR_EXCEPTION = -1,
  FFMPEG_ERROR_SCALER = -2,
  FFMPEG_ERROR_MEMORY = -3,
  FFMPEG_ERROR_SCALE_ROWS = -4,
  FFMPEG_ERROR_AUDIO_BUFFER_SIZE = -5,
  FFMPEG_ERROR_RESAMPLER_ALLOC = -6,
  FFMPEG_ERROR_RESAMPLER_INIT = -7,
  FFMPEG_ERROR_RESAMPLE = -8,
  FFMPEG_ERROR_FRAME_ALLOC = -9,
  FFMPEG_ERROR_OPEN_INPUT = -10,
  FFMPEG_ERROR_STREAM_INFO = -11,
  FFMPEG_ERROR_NO_DECODER = -12,
  FFMPEG_ERROR_OPEN_CODEC = -13,
  FFMPEG_ERROR_NEW_STREAM = -14,
  FFMPEG_ERROR_NO_ENCODER = -15,
  FFMPEG_ERROR_FILL_AUDIO_FRAME = -16,
  FFMPEG_ERROR_IMAGE_BUFFER_SIZE = -17,
  FFMPEG_ERROR_FILL_IMAGE = -18,
  FFMPEG_ERROR_OUTPUT_CONTEXT = -19,
  FFMPEG_ERROR_GUESS_FORMAT = -20,
  FFMPEG_ERROR_OPEN_OUTPUT = -21,
  FFMPEG_ERROR_WRITE_HEADER = -22,
  FFMPEG_ERROR_NO_DURATION = -23,
  FFMPEG_ERROR_AUDIO_OUTPUT = -24,
  FFMPEG_ERROR_JPEG_COMPRESSOR = -28,
  FFMPEG_ERROR_JPEG_COMPRESS = -29,
  FFMPEG_ERROR_NO_STREAM = -30,
  FFMPEG_ERROR_CREATE_FILE = -31,
  FFMPEG_ERROR_WRITE_FILE = -32,
  FFMPEG_ERROR_DEVICE_CONNECTED = -33,
  FFMPEG_ERROR_NO_DEVICE = -34,
  FFMPEG_ERROR_PLAYING = -35,
  FFMPEG_ERROR_DECODER_CONTEXT = -36,
  FFMPEG_ERROR_SEND_PACKET = -37,
  FFMPEG_ERROR_RECEIVE_FRAME = -38,
  FFMPEG_ERROR_ENCODER_BUSY = -39,
};

// One live frame, audio sample or playback picture; malloc'd and zeroed by the grabber, handed to
// the host in a message and given back through OnFramePacket, OnPlayPacket or FreeFramePacket.
struct GRABBER_FRAME_PACKET {
  int64_t timestamp;  // ms: capture time live, whole seconds x 1,000 in playback
  int32_t kind;       // 0 video, 1 audio, 2 end of playback
  int32_t displayWidth;
  int32_t displayHeight;
  uint8_t* displayData;  // playback: the picture fitted to the display rectangle
  int32_t width;
  int32_t height;
  int64_t size;   // audio bytes; 0 for pictures
  uint8_t* data;  // BGR24 rows top-down, each padded to 4 bytes, or the audio bytes
};
static_assert(offsetof(GRABBER_FRAME_PACKET, kind) == 8);
static_assert(offsetof(GRABBER_FRAME_PACKET, displayData) == 24);
static_assert(offsetof(GRABBER_FRAME_PACKET, width) == 32);
static_assert(offsetof(GRABBER_FRAME_PACKET, size) == 40);
static_assert(offsetof(GRABBER_FRAME_PACKET, data) == 48);
static_assert(sizeof(GRABBER_FRAME_PACKET) == 56);

// Recording progress: timestamp = recorded whole seconds x 1,000, size = bytes written so far.
using GRABBER_PROGRESS = GRABBER_FRAME_PACKET;

// The two still pictures of a single-image camera.
struct GRABBER_IMAGE_PAIR {
  uint8_t* firstImage;
  int32_t firstLength;
  uint8_t* secondImage;
  int32_t secondLength;
};
static_assert(offsetof(GRABBER_IMAGE_PAIR, firstLength) == 8);
static_assert(offsetof(GRABBER_IMAGE_PAIR, secondImage) == 16);
static_assert(offsetof(GRABBER_IMAGE_PAIR, secondLength) == 24);
static_assert(sizeof(GRABBER_IMAGE_PAIR) == 32);

#define MOVANX_EXPORT __attribute__((visibility("default")))

// The process-wide video grabber; hosts use it through these operations, in this order, and never
// delete it.
class MOVANX_EXPORT CTavoCammerGrabberImp {
 public:
  CTavoCammerGrabberImp() = default;
  CTavoCammerGrabberImp(const CTavoCammerGrabberImp&) = default;
  ~CTavoCammerGrabberImp() = default;
  CTavoCammerGrabberImp& operator=(const CTavoCammerGrabberImp&) { return *this; }

  static CTavoCammerGrabberImp* CreateSelfInstance(HWND host, RECT display);
  static CTavoCammerGrabberImp* CreateSelfInstance();

  virtual void SetHostWindow(HWND host) = 0;
  virtual void SetDisplayRect(RECT rect) = 0;
  virtual int GetState() = 0;
  virtual bool SetFirmwareSwitch(int on) = 0;
  virtual int SetImageQualityLevel(int level) = 0;
  virtual void SetStopMessage(UINT id) = 0;
  virtual void SetDeviceEventMessage(UINT id) = 0;
  virtual void SetFrameMessage(UINT id, DWORD threadId) = 0;
  virtual void SetPlayFrameMessage(UINT id) = 0;
  virtual void SetRecordProgressMessage(UINT id) = 0;
  virtual void SetImagePairMessage(UINT id) = 0;
  virtual GRABBER_FRAME_PACKET* GetLatestFrame() = 0;
  virtual int OnLButtonDown(UINT flags, int x, int y) = 0;
  virtual void OnMouseMove(UINT flags, int x, int y) = 0;
  virtual int OnLButtonUp(UINT flags, int x, int y) = 0;
  virtual int OnTextEditChange() = 0;
  virtual int HideTextEdit() = 0;
  virtual void Paint(HDC dc) = 0;
  virtual void OnFramePacket(GRABBER_FRAME_PACKET* packet, HDC dc) = 0;
  virtual int OnDeviceEvent(WPARAM wparam, LPARAM lparam) = 0;
  virtual void OnPlayPacket(GRABBER_FRAME_PACKET* packet) = 0;
  virtual void RedrawShapes() = 0;
  virtual void FinishSingleImage(bool ok, int extra) = 0;
  virtual int Initialize(const char16_t* logPath) = 0;
  virtual void Deinitialize() = 0;
  virtual int64_t StartPlay(const char16_t* path) = 0;
  virtual void PausePlay(bool pause) = 0;
  virtual void SeekPlay(int64_t second) = 0;
  virtual void StopPlay() = 0;
  virtual int OpenDevice(const char16_t* video, const char16_t* audio) = 0;
  virtual int PauseDevice(bool pause) = 0;
  virtual void CloseDevice(int extra) = 0;
  virtual int StartRecord(const char16_t* path) = 0;
  virtual void StretchRecord(bool stretch) = 0;
  virtual void StopRecord() = 0;
  virtual void PutStyle(int tool) = 0;
  virtual void PutColor(int r, int g, int b) = 0;
  virtual void PutSize(int size) = 0;
  virtual void PutThick(int thickness) = 0;
  virtual void Revoke() = 0;
  virtual void Clear() = 0;
  virtual int Capture(const char16_t* path) = 0;
  virtual void Scale(int delta) = 0;
  virtual void Redraw() = 0;
  virtual void FreeFramePacket(GRABBER_FRAME_PACKET* packet) = 0;
  virtual void FreeImagePair(GRABBER_IMAGE_PAIR* pair) = 0;
  virtual int GetDeviceInfo(int* first, int* second) = 0;
  virtual int SetDeviceLevel(int level) = 0;
  virtual int64_t MediaInfo(const char16_t* path, int* seconds, int* width, int* height) = 0;
  virtual int SetDrawMode(bool temporary, int expiryMs) = 0;
  virtual int OpenDevice_V2(const char16_t* video) = 0;
  virtual int GrabSingleImage() = 0;
  virtual int Command(int id, void* data, int length, void* reply, int* replyLength, bool receive,
                      bool receiveOnly) = 0;
  virtual int GetPlayText(void* buffer, unsigned size) = 0;
  virtual int SetDeviceMode(int mode) = 0;
  virtual void SetVideoSize(int width, int height) = 0;
  virtual int GetDrawState() = 0;
  virtual int SetDrawParams(const char16_t* text, LOGFONTW font, int x, int y) = 0;
};
