// CDLL_Camvex: the engine behind the exported interface, its state and its inner steps.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <camvex/camvex.h>
#include <tdl/tdl.h>
#include <til/til.h>
#include <trl/trl.h>
#include <tul/tul.h>
#include <win/event.h>
#include <win/lock.h>
#include <win/packet_queue.h>

#include "callback_gate.h"
#include "capture_request.h"
#include "renderer.h"

namespace zbar {
// Gathers the state that the host's calls, the camera's callbacks and the worker threads share,
// together with the small records they pass between them. A sample enters through sample_gate_,
// waits in frame_queue_ as a QC_FRAME_ITEM and ends in kept_, where captures copy it. Render
// commands travel through the same queue, so the renderer is used on one thread. Separate locks
// cover the queue, the kept frame, the view and the page results. Where two of them are held
// together the order matters: clip cache, page block, view.
struct zbar_image_s;
}

namespace camvex {

// One entry of the frame queue: a frame (command 0) or a render command for the stream thread.
struct QC_FRAME_ITEM {
  // One of the RenderCommand values. A frame fills raw and frame, a command fills event and
  // result; a stop request is no item at all but a null pointer in the queue.
  int32_t command;
  win::Event* event;  // set when the poster waits for the command
  // Written by the stream thread before it sets event and read by the poster after its wait, so
  // the event is what makes the value ready.
  int32_t result;
  // raw and frame belong to the item, pixel buffers included, until OnVideoStream takes them over;
  // after that the item is freed alone.
  QC_JPG_PACKET* raw;
  TGL_IMAGE* frame;
};

enum RenderCommand : int32_t {
  kFrame = 0,
  kStartWithFont = 1,
  kStart = 2,
  // Handled by the default branch of execute_command, so a new command needs its own case there or
  // it will run Cleanup.
  kCleanup = 3,
};

// The ids the host gave for each message.
struct QC_HOST_MESSAGES {
  // The uint16_t fields hold ids up to 65535; a larger id would lose its high bits when stored,
  // for example 65537 would become 1.
  uint16_t device_event;
  uint16_t audio;
  uint16_t frame;
  uint16_t pdf;
  uint16_t http;
  uint16_t record;
  uint16_t process;
  uint16_t image;
  uint32_t trigger;
  uint32_t notify;
  uint32_t barcode;
};

// The newest frame that reached the stream thread, which captures copy.
struct KeptFrame {
  int32_t raw_length = 0;
  // raw and pixels are owned here and released with TUL_Free when the next frame replaces them or
  // the camera has closed.
  uint8_t* raw = nullptr;
  uint8_t* pixels = nullptr;
  // A copy of the frame's header whose own pixels member points to the same buffer as pixels
  // above. Free that buffer once, through pixels, and clear the whole struct with it.
  TGL_IMAGE record{};
};

// Mouse drag and pan on the preview, in client pixels.
struct DragState {
  bool dragging = false;
  bool panning = false;
  // The offset draw_frame hands to the renderer, read under view_lock_ together with angle and
  // zoom so that one render does not mix old and new values.
  POINT pan{0, 0};
  POINT pan_at_down{0, 0};
  POINT down{0, 0};
  POINT current{0, 0};
};

using Outline = std::array<float, 8>;

// Callbacks and threads work through this object's address, so it must stay in place and outlive
// them; its mutexes and atomics rule out copying as well.
class CDLL_Camvex final : public CDLL_CamvexImp {
 public:
  CDLL_Camvex();
  ~CDLL_Camvex() override;

  int TAVO_Initialize(const char16_t* logFile) override;
  void TAVO_Deinitialize() override;
  int TAVO_OpenDevice(int index, int width, int height, int hp, int vp) override;
  int TAVO_GrabImage(int index, const char16_t* file, int dpi, int color, int bcr, int bpd, int quality, int compress,
                     const char16_t* secondFile, unsigned* pageCount) override;
  int TAVO_PausePreview(bool pause) override;
  int TAVO_GrabBase64(int index, int dpi, int color, int bcr, int bpd, int quality) override;
  int TAVO_CloseDevice(int index) override;
  int TAVO_SetAngle(int angle) override;
  int TAVO_SetProcessType(int type) override;
  int TAVO_WaterMark_Add(int index, int type, int pos, int size, int angle, int timestamp, int format,
                         const char16_t* text, int red, int green, int blue, int alpha) override;
  int TAVO_WaterMark_Clear(int index, int type) override;
  int TAVO_StartRecord(int index, int width, int height, const char16_t* file) override;
  void TAVO_StopRecord() override;
  int TAVO_Http_Create(const char16_t* file, const char16_t* url, const char16_t* option,
                       const char16_t* name) override;
  void TAVO_Http_Delete() override;
  int TAVO_Pdf_Create(const char16_t* file, int quality) override;
  void TAVO_Pdf_Delete() override;
  int TAVO_List_Add(const char16_t* file) override;
  int TAVO_List_Clear() override;
  void TAVO_Reserved(int value) override;
  BYTE TAVO_SetDualPageOverlay(BYTE mode) override;
  void TAVO_SetFontFile(const char16_t* fontFile) override;
  void TAVO_SetGrabScale(float scale) override;
  void TAVO_SetGrabSize(int width, int height) override;
  void TAVO_SetHostWindow(HWND window, int left, int top, int right, int bottom) override;
  void TAVO_SetDeviceNames(const char16_t* videoDevice, const char16_t* audioDevice) override;
  void TAVO_SetDeviceEventMessage(int id) override;
  void TAVO_SetStreamMessages(int audioId, int frameId) override;
  void TAVO_SetPdfMessage(int id) override;
  void TAVO_SetHttpMessage(int id) override;
  void TAVO_SetRecordMessage(int id) override;
  void TAVO_SetProcessMessage(int id) override;
  void TAVO_SetImageMessage(int id) override;
  void TAVO_SetTriggerMessage(int id) override;
  void TAVO_SetNotifyMessage(int id) override;
  void TAVO_SetOutputFolder(const char16_t* folder) override;
  void TAVO_SetAutoGrabParams(const int* params) override;
  void TAVO_SetResultFolder(const char16_t* folder) override;
  void TAVO_SetSourceFolder(const char16_t* folder) override;
  void TAVO_SetCornerWhite(int value) override;
  void TAVO_SetBarcode(int enable, int id) override;
  void TAVO_SetFingerRemoveType(BYTE type) override;
  void TAVO_SetPageSplitMode(BYTE mode) override;
  int TAVO_SetMultiPage(int on) override;
  void TAVO_SetPageTurnDetect(int on) override;
  int TAVO_GetGainValue() override;
  void TAVO_SetGainValue(int gain) override;
  bool TAVO_HasPendingFrames() override;
  int* TAVO_GetAutoGrabParams(int* params) override;
  int TAVO_GetDeviceStatus() override;
  void TAVO_Free(void* block) override;
  // Runs on the stream thread and takes over both packets: the pixels move into kept_ or are
  // freed, and the headers are freed at the end.
  void OnVideoStream(QC_JPG_PACKET* raw, TGL_IMAGE* frame) override;
  void TAVO_OnAudioPacket(QC_AUDIO_PACKET* packet) override;
  void TAVO_OnMouseWheel(int keys, int delta, int x, int y) override;
  void TAVO_OnLButtonDown(int keys, int x, int y) override;
  void TAVO_OnLButtonUp(int keys, int x, int y) override;
  void TAVO_OnLButtonDblClk(int keys, int x, int y) override;
  void TAVO_OnMouseMove(int keys, int x, int y) override;
  void TAVO_OnRButtonUp(int keys, int x, int y) override;
  void TAVO_SetRotateByOri(int value) override;
  int TAVO_SetAutoFocus() override;
  void TAVO_SetRepairBlackEdge(int value) override;
  void TAVO_SetPageFilling(int value) override;
  BYTE TAVO_SetGdiMode(int on) override;
  void TAVO_SetDigitalZoom(int enable, float divisor) override;
  int TAVO_SetImageQualityLevel(int level) override;
  int TAVO_SetPowerLineFrequency(int hertz) override;
  int TAVO_GetExposureRange(int* min, int* max) override;
  int TAVO_GetExposureValue(int* value) override;
  int TAVO_SetManualExposure(int value) override;
  int TAVO_SetAutoExposure() override;

  virtual int GetDeviceFocusState(int* a, int* b, int* c);
  virtual int GetFirmwareVersion(char* out);

  // The capture trigger: the scan button, or a page turn.
  void post_trigger();

  // What the preview geometry is now, in one consistent copy.
  struct ViewSnapshot {
    int angle;
    int zoom;
    int min_zoom;
    Outline capture_outline;
    Outline overlay_outline;
    RECT full_rect;
    RECT visible_rect;
    bool dragging;
  };
  ViewSnapshot view_snapshot() const;
  // Pages the clip thread found in multi-page mode.
  int detected_page_count();

 private:
  // Lifecycle.
  void undo_libraries();
  void start_threads();
  void stop_threads();

  // Device and frame path.
  // The model code the device library's gain and exposure functions take for the open camera.
  int device_model() const;
  int start_renderer_for_open(RenderCommand command);
  void clear_view_state();
  void reset_device_state(int width, int height);
  void start_scan_poll(int width);
  // Blocks until the stream thread has run the command, then returns its result. Called on the
  // stream thread itself, or with frame_queue_lock_ held, it would wait for ever.
  int post_render_command(RenderCommand command);
  static void video_callback(int format, int width, int height, int64_t timestamp, const uint8_t* data, int length,
                             void* user);
  void on_sample(int format, int width, int height, int64_t timestamp, const uint8_t* data, int length);
  // Each call moves frame_counter_ one step, so ask it once per sample.
  bool keeps_sample();
  void stream_thread();
  // Returns null both for a queue that held commands alone and for a stop mark; stop tells the two
  // apart.
  QC_FRAME_ITEM* take_newest_frame(bool& stop);
  void execute_command(QC_FRAME_ITEM* item);
  void apply_digital_zoom(TGL_IMAGE& frame);
  // Returns false when the camera was closed meanwhile; the pixel buffers are then already freed
  // and the caller must not touch them.
  bool keep_frame(QC_JPG_PACKET* raw, TGL_IMAGE* frame);
  void post_frame_news();
  void free_kept_frame();
  void encode_frame(const TGL_IMAGE& frame);
  void draw_frame(TGL_IMAGE* frame, const QC_PAGE_BLOCK& pages);

  // Captures and their processing.
  int capture_step(int index, const char16_t* file, int dpi, int color, int bcr, int bpd, int quality, int compress,
                   const char16_t* second_file, const TGL_OUTLINE* page);
  void fill_request(QC_GRAB_REQUEST& request, int index, int color, int dpi, int bcr, int bpd, int quality,
                    int compress, int kind, const TGL_OUTLINE* page);
  int copy_kept_frame_rgb(TGL_IMAGE& record, uint8_t*& rgb);
  int save_source(QC_GRAB_REQUEST& request, uint8_t*& rgb, const std::u16string& source, const char16_t* file,
                  bool split);
  void processing_thread();
  void process_request(const QC_GRAB_REQUEST& request);
  int run_page_step(const QC_GRAB_REQUEST& request, int type, const CaptureNames& first, const CaptureNames& second,
                    PageCorners& corners);
  int angle_now() const;

  // Page detection, triggers and barcodes.
  void feed_frame_watchers(const TGL_IMAGE& frame);
  void clip_thread();
  void detect_page(const TGL_IMAGE& frame);
  void detect_pages(const TGL_IMAGE& frame);
  void barcode_thread();
  bool barcode_wait_ends();
  void read_barcodes(const TGL_IMAGE& frame);
  void post_barcodes(zbar::zbar_image_s* image, int count);

  // View geometry.
  void recompute_view();
  void clear_outlines();

  // Recording.
  static void audio_callback(int format, int width, int height, int64_t timestamp, const uint8_t* data, int length,
                             void* user);
  static void progress_callback(int64_t elapsed_ms, int64_t bytes, void* user);
  int open_record_device();
  int start_record_steps(int width, int height, const char16_t* file);

  // Jobs.
  static void pdf_callback(int error, const char16_t* path, int index, void* user);
  static void upload_callback(TUL_HTTP* handle, int code, const char16_t* text, void* user);

  // Messages: a block whose post fails is freed here, so nothing leaks when the host is gone.
  bool post(UINT message, WPARAM wparam, LPARAM lparam);
  void post_block(UINT message, void* block, LPARAM lparam);
  void post_path(UINT message, WPARAM status, const char16_t* path);

  // Library handles.
  CLog* log_ = nullptr;
  TRL_HANDLE recorder_ = nullptr;
  // While no recording runs, the renderer gets both text lists. During a recording it gets
  // neither, and the encoder gets record_texts_.
  TGL_TEXT* preview_texts_ = nullptr;
  TGL_TEXT* record_texts_ = nullptr;
  TIL_LIST* path_list_ = nullptr;
  TIL_HANDLE image_ = nullptr;
  CTDL* device_ = nullptr;
  TIL_PDF_JOB* pdf_job_ = nullptr;
  std::atomic<int> pdf_failure_{0};
  TUL_HTTP* upload_ = nullptr;
  std::unique_ptr<win::PacketQueue> requests_;
  // The four threads must be joined before the engine is destroyed, since destroying a joinable
  // std::thread ends the process.
  std::thread processing_thread_;
  std::thread stream_thread_;
  std::thread barcode_thread_;
  std::thread clip_thread_;

  // Device state.
  std::atomic<bool> initialised_{false};
  // keep_frame tests this again under kept_lock_. A close therefore has to clear it before it
  // calls free_kept_frame, or a late frame could stay behind in kept_.
  std::atomic<bool> device_open_{false};
  std::atomic<bool> recording_{false};
  // Open while the camera is: the camera's and the microphone's callbacks come in through it.
  CallbackGate sample_gate_;
  // The sample's position in its period, counted from 1; the starting 0 makes the first sample
  // position 1.
  int frame_counter_ = 0;
  // Must be filled before a start command is posted, because execute_command sizes the renderer
  // from its width and height; its fps decides which samples keeps_sample lets through.
  TDL_FORMAT format_{};
  TDL_AUDIO_FORMAT audio_format_{};
  std::atomic<bool> firmware_family_{false};

  // Frame queue and kept frame.
  win::Lock frame_queue_lock_;
  // Guarded by frame_queue_lock_. Frames and commands stand in order of arrival, and a null entry
  // tells the stream thread to end.
  std::vector<QC_FRAME_ITEM*> frame_queue_;
  // Kept apart from the queue lock, so copying a large frame under it does not hold up the
  // camera's callback when it queues a sample.
  win::Lock kept_lock_;
  KeptFrame kept_;
  std::unique_ptr<CTavoRender> renderer_;  // lives on the stream thread only

  // View, guarded by view_lock_: the stream thread reads it for every render.
  mutable std::mutex view_lock_;
  int angle_ = 0;
  int zoom_ = 100;
  int min_zoom_ = 100;
  DragState drag_;
  // Four corners as x, y pairs in fractions of the frame, 0 to 1. Eight zeros mean that there is
  // no outline to draw.
  Outline overlay_outline_{};
  Outline capture_outline_{};
  RECT full_rect_{};
  RECT visible_rect_{};
  // Atomic because OnVideoStream reads it before it takes view_lock_.
  std::atomic<int> process_type_{0};

  // Host.
  HWND host_window_ = nullptr;
  RECT host_rect_{};
  // on_sample reads it without a lock as a quick way out, then again under frame_queue_lock_,
  // where the answer counts. Setting it under that lock is what makes a pause final.
  std::atomic<bool> paused_{false};
  QC_HOST_MESSAGES messages_{};

  // Stored names and values.
  std::u16string output_folder_;
  std::u16string font_file_;
  std::u16string result_folder_;
  std::u16string source_folder_;
  char16_t video_device_[260] = {};
  char16_t audio_device_[260] = {};
  int auto_grab_params_[6] = {};
  float grab_scale_ = 1.0f;
  int grab_width_ = 4608;
  int grab_height_ = 3456;
  int gain_ = 0;
  std::atomic<int> corner_white_{0};
  std::atomic<BYTE> split_mode_{0};
  std::atomic<BYTE> finger_type_{0};
  std::atomic<int> rotate_by_ori_{1};
  std::atomic<int> repair_black_edge_{1};
  std::atomic<int> page_filling_{0};
  // Given to the renderer as the outline mode while the process type is 4; other types do not use
  // it in draw_frame.
  std::atomic<BYTE> dual_page_mode_{3};
  std::atomic<bool> digital_zoom_{false};
  // The share cut from each side is 1 / divisor, so 16.65 removes about 6 percent per side and
  // leaves about 88 percent of the width and height. Zoom needs a value above 2, since at 2 the
  // two cuts meet in the middle.
  std::atomic<float> zoom_divisor_{16.65f};

  // Page detection and triggers.
  std::atomic<bool> multi_page_{false};
  std::atomic<bool> page_turn_{false};
  std::atomic<bool> barcode_on_{false};
  std::atomic<uint32_t> barcode_message_{0};
  // Manual reset keeps the stop signalled after one wait has seen it, so later waits end too.
  win::Event barcode_stop_{win::Event::Reset::manual};
  win::Event barcode_enable_{win::Event::Reset::manual};
  win::Event clip_stop_{win::Event::Reset::manual};
  std::mutex barcode_lock_;
  TGL_IMAGE barcode_frame_{};
  bool frame_toggle_ = false;
  // Lock order: clip cache, then page block.
  std::mutex clip_cache_lock_;
  TGL_IMAGE clip_cache_{};
  // OnVideoStream takes view_lock_ while it holds this one. Code that already holds view_lock_
  // must not take this lock, or the two threads could block each other.
  std::mutex page_block_lock_;
  // Copied whole by OnVideoStream under its lock, so the slow render works on its own copy while
  // detection can write new pages.
  QC_PAGE_BLOCK page_block_{};
  // Guarded by page_block_lock_ and copied to overlay_outline_ for each kept frame while the
  // process type is 1 and no recording runs.
  Outline single_page_outline_{};
};

// The engine's code for a failed camera open.
int device_open_error(int device_code);

// LibTIL's codes as the engine reports them.
int image_error(int image_code);

// Process-wide: the renderer choice of the next stream thread.
bool gdi_only();
void set_gdi_only(bool on);

}  // namespace camvex
