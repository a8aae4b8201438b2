// The one video grabber object behind the exported interface.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include <movanx/movanx.h>

#include "image_pairs.h"
#include "log/tavo_log.h"
#include "packet_ledger.h"
#include "tavo_dshow.h"
#include "tavo_ffmpeg.h"
#include "tavo_graph.h"

// Serves as a camera viewer with recording and as a video file player, one at a time: opening and
// playing are refused unless state_ is idle. Callbacks from the capture and playback engines take
// a packet from ledger_, fill it and post its pointer, for the host to pass to OnFramePacket or
// OnPlayPacket, which draw and release it. Sound skips the post and goes straight to
// OnFramePacket. graph_ holds the picture and its annotations, and frame_lock_ keeps the view from
// being torn down while a frame is being drawn.
class CTavoCammerGrabber final : public CTavoCammerGrabberImp {
 public:
  // The numeric order matters: tests such as state_ < device_open treat 2 and 3 alike as an open
  // camera, so a new value must keep to its side of that line.
  enum State : int {
    idle = 0,
    playing = 1,
    device_open = 2,
    recording = 3,
  };

  CTavoCammerGrabber() = default;
  ~CTavoCammerGrabber() = default;

  static CTavoCammerGrabber& instance();

  void SetHostWindow(HWND host) override;
  void SetDisplayRect(RECT rect) override;
  int GetState() override;
  bool SetFirmwareSwitch(int on) override;
  int SetImageQualityLevel(int level) override;
  void SetStopMessage(UINT id) override;
  void SetDeviceEventMessage(UINT id) override;
  void SetFrameMessage(UINT id, DWORD threadId) override;
  void SetPlayFrameMessage(UINT id) override;
  void SetRecordProgressMessage(UINT id) override;
  void SetImagePairMessage(UINT id) override;
  GRABBER_FRAME_PACKET* GetLatestFrame() override;
  int OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  int OnLButtonUp(UINT flags, int x, int y) override;
  int OnTextEditChange() override;
  int HideTextEdit() override;
  void Paint(HDC dc) override;
  void OnFramePacket(GRABBER_FRAME_PACKET* packet, HDC dc) override;
  int OnDeviceEvent(WPARAM wparam, LPARAM lparam) override;
  void OnPlayPacket(GRABBER_FRAME_PACKET* packet) override;
  void RedrawShapes() override;
  void FinishSingleImage(bool ok, int extra) override;
  int Initialize(const char16_t* logPath) override;
  void Deinitialize() override;
  int64_t StartPlay(const char16_t* path) override;
  void PausePlay(bool pause) override;
  void SeekPlay(int64_t second) override;
  void StopPlay() override;
  int OpenDevice(const char16_t* video, const char16_t* audio) override;
  int PauseDevice(bool pause) override;
  void CloseDevice(int extra) override;
  int StartRecord(const char16_t* path) override;
  void StretchRecord(bool stretch) override;
  void StopRecord() override;
  void PutStyle(int tool) override;
  void PutColor(int r, int g, int b) override;
  void PutSize(int size) override;
  void PutThick(int thickness) override;
  void Revoke() override;
  void Clear() override;
  int Capture(const char16_t* path) override;
  void Scale(int delta) override;
  void Redraw() override;
  void FreeFramePacket(GRABBER_FRAME_PACKET* packet) override;
  void FreeImagePair(GRABBER_IMAGE_PAIR* pair) override;
  int GetDeviceInfo(int* first, int* second) override;
  int SetDeviceLevel(int level) override;
  int64_t MediaInfo(const char16_t* path, int* seconds, int* width, int* height) override;
  int SetDrawMode(bool temporary, int expiryMs) override;
  int OpenDevice_V2(const char16_t* video) override;
  int GrabSingleImage() override;
  int Command(int id, void* data, int length, void* reply, int* replyLength, bool receive, bool receiveOnly) override;
  int GetPlayText(void* buffer, unsigned size) override;
  int SetDeviceMode(int mode) override;
  void SetVideoSize(int width, int height) override;
  int GetDrawState() override;
  int SetDrawParams(const char16_t* text, LOGFONTW font, int x, int y) override;

 private:
  // Keeps the button flags with the position because drag_step checks MK_LBUTTON when the point is
  // replayed.
  struct QueuedPoint {
    UINT flags;
    int x;
    int y;
  };

  static void on_capture(int format, int width, int height, int64_t timestamp, const uint8_t* data, int length,
                         void* user);
  static void on_still(int format, int width, int height, int64_t timestamp, const uint8_t* data, int length,
                       void* user);
  static void on_progress(int64_t seconds, int64_t bytes, void* user);
  void capture_sound(int64_t timestamp, const uint8_t* data, int length);
  void capture_picture(int format, int width, int height, int64_t timestamp, const uint8_t* data, int length);
  void post_frame(GRABBER_FRAME_PACKET* packet);
  void record_packet(GRABBER_FRAME_PACKET* packet);
  // Replays the queued freehand points, expires shapes and composes the frame (when there is one).
  void draw_live(GRABBER_FRAME_PACKET* packet, bool stretch, bool record);
  void replay_points();
  void drag_step(UINT flags, int x, int y);
  void read_image_lengths(uint32_t& first, uint32_t& second);
  void sync_device_mode();
  HRESULT start_preview_view();
  static void on_play_frame(int kind, int64_t position, int fullWidth, int fullHeight, uint8_t* full, int displayWidth,
                            int displayHeight, uint8_t* display, void* user);
  // A view shows a live or played picture of width x height in the display rectangle.
  void begin_view(State state, int width, int height);
  void end_view();
  void show_playback(const GRABBER_FRAME_PACKET& packet);

  // The stop calls leave a state by compare-and-exchange, so when two threads stop at once, one
  // does the teardown and the other returns.
  std::atomic<int> state_{idle};
  std::atomic<HWND> host_{nullptr};
  // Holds edges, not a size: 10, 20, 650, 500 makes a view of 640 by 480.
  RECT display_{};
  std::atomic<UINT> stop_message_{0};
  std::atomic<UINT> device_event_message_{0};
  std::atomic<UINT> frame_message_{0};
  // When nonzero, live frames go to this thread's queue instead of the host window.
  std::atomic<DWORD> frame_thread_{0};
  std::atomic<UINT> play_frame_message_{0};
  std::atomic<UINT> progress_message_{0};
  std::atomic<UINT> image_pair_message_{0};
  // Applied to pictures drawn while recording; plain preview passes false instead.
  bool stretch_ = false;
  int device_mode_ = 1;
  int video_width_ = 0;
  int video_height_ = 0;

  // Set after state_ becomes recording, so sound let through by this flag finds OnFramePacket
  // ready to record it.
  std::atomic<int> recording_flag_{0};
  std::atomic<bool> drop_toggle_{false};
  std::atomic<int> device_lost_{0};
  VIDEOINFOHEADER video_format_{};
  WAVEFORMATEX audio_format_{};
  // Index 0 is pictures and 1 is sound; each kind counts its timestamps from its own first
  // recorded packet.
  bool kind_started_[2] = {};
  int64_t first_timestamp_[2] = {};
  ImagePairs image_pairs_;

  bool button_down_ = false;
  POINT start_{};
  // The last mouse position of a pan, moved at each step; start_ is the point a shape is drawn
  // from.
  POINT anchor_{};
  int text_size_ = 25;
  // Guards queued_points_. draw_live takes it while holding frame_lock_, so frame_lock_ must not
  // be taken while this one is held.
  std::mutex points_lock_;
  std::vector<QueuedPoint> queued_points_;
  std::mutex frame_lock_;

  TavoLog log_;
  TavoDShow dshow_;
  TavoGraph graph_;
  TavoFFmpeg engine_;
  PacketLedger ledger_;
  std::mutex initialize_lock_;
  int initialize_count_ = 0;
};
