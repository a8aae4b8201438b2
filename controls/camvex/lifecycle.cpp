// Start-up and shut-down of the engine: libraries, threads and the engine log.
#include <system_error>

#include "engine.h"
#include "engine_log.h"
#include "fonts.h"

namespace camvex {

// Brings the engine up and takes it down in a fixed order. Start-up resets the state, creates the
// library objects, starts LibTIL and LibTDL and then four worker threads; initialised_ is set
// last. A failure on the way runs the same undo_libraries() and stop_threads() that shut-down
// uses, so both must cope with a half-built engine. On the way down the threads end before the
// objects are deleted.
CDLL_Camvex::CDLL_Camvex() = default;

// Closes the device separately because TAVO_Deinitialize returns at once on an engine that was not
// initialised.
CDLL_Camvex::~CDLL_Camvex() {
  TAVO_CloseDevice(0);
  TAVO_Deinitialize();
}

int CDLL_Camvex::TAVO_Initialize(const char16_t* logFile) {
  if (initialised_) return QC_ERR_ALREADY_INITIALIZED;
  device_open_ = false;
  recording_ = false;
  format_ = {};
  audio_format_ = {};
  process_type_ = 0;
  {
    std::lock_guard view(view_lock_);
    angle_ = 0;
    zoom_ = 100;
    overlay_outline_ = {};
  }
  free_kept_frame();

  // Checked before anything is created, so this return has nothing to undo.
  if (!tgl::default_font()) {
    log_line(u"TAVO_Initialize, QC_ERR_MSYH_FONT_PACKAGE_NOT_EXIST");
    return QC_ERR_MSYH_FONT_PACKAGE_NOT_EXIST;
  }

  log_ = logFile ? TUL_Log_Create(logFile) : nullptr;
  if (log_) set_engine_log(log_);
  recorder_ = TRL_Create();
  preview_texts_ = TGL_Text_Create();
  record_texts_ = TGL_Text_Create();
  path_list_ = TIL_List_Create();
  image_ = TIL_Create();
  device_ = TDL_Create();
  // One check covers all the objects, since undo_libraries() skips those that are null. A null
  // logFile ends here too.
  if (!log_ || !recorder_ || !preview_texts_ || !record_texts_ || !path_list_ || !image_ || !device_) {
    undo_libraries();
    return QC_ERR_OUT_OF_MEMORY;
  }
  if (int code = TIL_Startup(image_)) {
    log_line(u"TAVO_Initialize, TIL_Startup() error: %s", text_or_empty(TIL_GetErrorStr(code)));
    undo_libraries();
    return QC_ERR_LIBRARY;
  }
  if (int code = TDL_Startup(device_, log_)) {
    log_line(u"TAVO_Initialize, TDL_Startup() error: %s", text_or_empty(TDL_GetErrorStr(code)));
    undo_libraries();
    return QC_ERR_LIBRARY;
  }
  try {
    start_threads();
  } catch (const std::system_error&) {
    // Some threads may already run when a later one fails to start; they must end before the
    // objects are deleted.
    stop_threads();
    undo_libraries();
    return QC_ERR_CREATE_THREAD;
  }
  initialised_ = true;
  return QC_ERR_NONE;
}

void CDLL_Camvex::undo_libraries() {
  // The device goes before the log because TDL_Startup was given log_.
  if (device_) {
    TDL_Cleanup(device_);
    TDL_Delete(device_);
    device_ = nullptr;
  }
  if (image_) {
    TIL_Cleanup(image_);
    TIL_Delete(image_);
    image_ = nullptr;
  }
  if (recorder_) TRL_Delete(recorder_);
  recorder_ = nullptr;
  if (preview_texts_) TGL_Text_Delete(preview_texts_);
  preview_texts_ = nullptr;
  if (record_texts_) TGL_Text_Delete(record_texts_);
  record_texts_ = nullptr;
  if (path_list_) TIL_List_Delete(path_list_);
  path_list_ = nullptr;
  if (log_) {
    // Takes the engine log away only if it is still this engine's, so a log set by someone else
    // stays in place.
    if (engine_log() == log_) set_engine_log(nullptr);
    TUL_Log_Delete(log_);
    log_ = nullptr;
  }
}

void CDLL_Camvex::start_threads() {
  // A start-up after a shut-down finds the stop events still set.
  barcode_stop_.reset();
  clip_stop_.reset();
  // A new queue for each start-up, made before the processing thread, as stop_threads() destroys
  // the old one.
  requests_ = std::make_unique<win::PacketQueue>();
  const auto start = [](std::thread& thread, const char16_t* failure, auto body) {
    try {
      thread = std::thread(body);
    } catch (const std::system_error& error) {
      log_line(failure, error.code().value());
      // Logged here with the thread's own text, then passed on so that TAVO_Initialize can undo
      // the start-up.
      throw;
    }
  };
  start(processing_thread_, u"TAVO_Initialize, CreateThread() error: %d", [this] { processing_thread(); });
  start(stream_thread_, u"TAVO_Initialize hStreamThread, CreateThread() error: %d", [this] { stream_thread(); });
  start(barcode_thread_, u"TAVO_Initialize m_hThreadBarcode, CreateThread() error: %d", [this] { barcode_thread(); });
  start(clip_thread_, u"TAVO_Initialize m_hGetClipThread, CreateThread() error: %d", [this] { clip_thread(); });
}

void CDLL_Camvex::stop_threads() {
  if (processing_thread_.joinable()) {
    // A null packet tells the processing thread to end. The joinable() tests here skip threads
    // that never started.
    requests_->post(nullptr);
    processing_thread_.join();
  }
  if (requests_) {
    // Requests still waiting have no thread left to serve them; each owns its raw buffer, which
    // goes first.
    for (void* packet : requests_->close()) {
      auto* request = static_cast<QC_GRAB_REQUEST*>(packet);
      TUL_Free(request->raw);
      TUL_Free(request);
    }
    requests_.reset();
  }
  if (stream_thread_.joinable()) {
    {
      // The lock is released before the join, because the stream thread could otherwise wait for
      // it forever.
      win::LockGuard queue(frame_queue_lock_);
      frame_queue_.push_back(nullptr);
    }
    stream_thread_.join();
  }
  if (barcode_thread_.joinable()) {
    barcode_stop_.set();
    barcode_thread_.join();
  }
  if (clip_thread_.joinable()) {
    clip_stop_.set();
    clip_thread_.join();
  }
  // The barcode thread has ended, so a frame still in its slot is freed here; the clip thread
  // frees its own.
  std::lock_guard slot(barcode_lock_);
  TUL_Free(barcode_frame_.pixels);
  barcode_frame_ = {};
}

void CDLL_Camvex::TAVO_Deinitialize() {
  if (!initialised_) return;
  // A recording left running is finished, so that its file is whole and the camera has stopped
  // before the threads and libraries its frames go through.
  TAVO_StopRecord();
  TAVO_CloseDevice(0);
  initialised_ = false;
  stop_threads();
  undo_libraries();
}

}  // namespace camvex
