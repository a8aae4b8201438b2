// The live frame path: the camera's callback decodes and queues, the stream thread renders
// the newest frame and keeps it for captures.
#include <algorithm>
#include <cstring>

#include <win/native_surface.h>
#include <win/thread.h>

#include "engine.h"
#include "engine_log.h"

namespace camvex {

namespace {

// Turns camera samples into drawn and kept frames across two threads. The camera's callback thins
// out the samples, copies the raw bytes, decodes them to 24-bit pixels and queues the pair. The
// stream thread empties the queue, runs the render commands found there, drops older frames and
// passes the newest to OnVideoStream, which keeps, optionally encodes, watches and draws it before
// telling the host. Ownership moves with the data, from callback to queue item to kept_. Commands
// are answered by the stream thread, so it must be running when one is posted.
int stride_of(int width) { return ((width * 24 + 31) / 32) * 4; }

// Either argument may be null, which lets a half-finished allocation be undone. The pixels go
// first because their address is stored in the header.
void free_pair(QC_JPG_PACKET* raw, TGL_IMAGE* frame) {
  if (raw) TUL_Free(raw->pixels);
  TUL_Free(raw);
  if (frame) TUL_Free(frame->pixels);
  TUL_Free(frame);
}

// For frames. A command with an event belongs to its waiting poster, which frees it itself.
void free_item(QC_FRAME_ITEM* item) {
  free_pair(item->raw, item->frame);
  TUL_Free(item);
}

}  // namespace

void CDLL_Camvex::post_trigger() { post(messages_.trigger, 0, 0); }

int CDLL_Camvex::post_render_command(RenderCommand command) {
  auto* item = static_cast<QC_FRAME_ITEM*>(TUL_Alloc(sizeof(QC_FRAME_ITEM)));
  if (!item) return TGL_ERROR_OUT_OF_MEMORY;
  win::Event done(win::Event::Reset::manual);
  item->command = command;
  // The event lives on this stack frame, which stays valid because the function does not return
  // before the wait ends.
  item->event = &done;
  {
    // The lock must be released before the wait: the stream thread needs it to reach the command.
    win::LockGuard queue(frame_queue_lock_);
    frame_queue_.push_back(item);
  }
  done.wait();
  const int result = item->result;
  TUL_Free(item);
  return result;
}

// 15 fps keeps positions 1 and 3 of 3, 25 fps 1 and 4 of 5: about 10 frames a second.
bool CDLL_Camvex::keeps_sample() {
  const int period = format_.fps == 15 ? 3 : format_.fps == 25 ? 5 : 6;
  // Runs from 1 to period and wraps: with period 3, a count of 3 gives 3 % 3 + 1 = 1. A count left
  // from a longer period also falls back into range, as 5 gives 3.
  frame_counter_ = frame_counter_ % period + 1;
  if (format_.fps == 15) return frame_counter_ == 1 || frame_counter_ == 3;
  if (format_.fps == 25) return frame_counter_ == 1 || frame_counter_ == 4;
  // Other rates pass unthinned, so 30 fps queues 30 samples a second.
  return true;
}

void CDLL_Camvex::video_callback(int format, int width, int height, int64_t timestamp, const uint8_t* data, int length,
                                 void* user) {
  auto* engine = static_cast<CDLL_Camvex*>(user);
  // The pass is held until on_sample returns, so the gate covers the whole use of the engine.
  CallbackGate::Pass pass(engine->sample_gate_);
  if (pass.admitted()) engine->on_sample(format, width, height, timestamp, data, length);
}

void CDLL_Camvex::on_sample(int format, int width, int height, int64_t timestamp, const uint8_t* data, int length) {
  // The pause is tested first, so paused samples do not move the counter.
  if (paused_ || !keeps_sample()) return;
  auto* raw = static_cast<QC_JPG_PACKET*>(TUL_Alloc(sizeof(QC_JPG_PACKET)));
  auto* frame = static_cast<TGL_IMAGE*>(TUL_Alloc(sizeof(TGL_IMAGE)));
  uint8_t* bytes = length > 0 ? static_cast<uint8_t*>(TUL_Alloc(length)) : nullptr;
  if (!raw || !frame || !bytes) {
    log_line(u"video_callback, TUL_Alloc() error: Out Of Memory");
    // raw does not point to bytes yet, so free_pair would not release them.
    TUL_Free(bytes);
    free_pair(raw, frame);
    return;
  }
  raw->pixels = bytes;
  // The JPEG decoder may replace these with the picture's real size; YUY2 data keeps the size the
  // callback was given.
  int decoded_width = width, decoded_height = height;
  int code = 0;
  if (format == 0) {
    code = TIL_JPEG_To_DIB(image_, data, length, TIL_DIB_BGR, &decoded_width, &decoded_height, &frame->pixels);
    if (code) log_line(u"video_callback, TIL_JPEG_To_DIB() error: %s", text_or_empty(TIL_GetErrorStr(code)));
  } else {
    code = TIL_YUY2_To_DIB(image_, width, height, data, TIL_DIB_BGR, &frame->pixels);
    if (code) log_line(u"video_callback, TIL_YUY2_To_DIB() error: %s", text_or_empty(TIL_GetErrorStr(code)));
  }
  auto* item = code == 0 ? static_cast<QC_FRAME_ITEM*>(TUL_Alloc(sizeof(QC_FRAME_ITEM))) : nullptr;
  if (!item) {
    if (code == 0) log_line(u"video_callback, TUL_Alloc() error: Out Of Memory");
    free_pair(raw, frame);
    return;
  }
  // The item outlives this callback, so it needs its own copy of the camera's bytes. Copying after
  // the decode spares the work for samples that fail.
  std::memcpy(bytes, data, length);
  raw->size = length;
  frame->timestamp = timestamp;
  frame->width = decoded_width;
  frame->height = decoded_height;
  // Rows are padded to 4 bytes: width 1366 needs 4098 bytes and takes ((32784 + 31) / 32) * 4 =
  // 4100, so 768 rows make 3148800.
  frame->size = stride_of(decoded_width) * decoded_height;
  item->command = kFrame;
  item->raw = raw;
  item->frame = frame;
  // A pause that came while the sample was decoded drops it: once the pause returns, nothing more
  // is queued or posted.
  win::LockGuard queue(frame_queue_lock_);
  if (paused_) {
    free_item(item);
    return;
  }
  frame_queue_.push_back(item);
}

void CDLL_Camvex::execute_command(QC_FRAME_ITEM* item) {
  log_line(u"[ProcessVideoCommand--%d]ipp->dwCmd = %d", 2669, item->command);
  // Looked up for each command, so a changed host window counts at the next start. Without a
  // target, a start fails with TGL_ERROR_WINDOW and the renderer is not called.
  const HWND target = win::render_target_of(host_window_);
  switch (item->command) {
    case kStartWithFont:
      item->result = target ? renderer_->StartupEx(font_file_.c_str(), 3, format_.width, format_.height, target)
                            : TGL_ERROR_WINDOW;
      log_line(u"[ProcessVideoCommand-m_Render.StartupEx--%d]ipp->nRe = %d", 2679, item->result);
      break;
    case kStart:
      item->result = target ? renderer_->Startup(3, format_.width, format_.height, target) : TGL_ERROR_WINDOW;
      log_line(u"[ProcessVideoCommand-m_Render.Startup--%d]ipp->nRe = %d", 2690, item->result);
      break;
    default: item->result = renderer_->Cleanup(); break;
  }
  // Setting the event must be the last use of item, because the poster may free it at once.
  if (item->event)
    item->event->set();
  else
    TUL_Free(item);
}

// Runs the queued commands, then hands out only the newest frame and drops the older ones.
QC_FRAME_ITEM* CDLL_Camvex::take_newest_frame(bool& stop) {
  win::LockGuard queue(frame_queue_lock_);
  // A null anywhere in the queue stops before any command runs; the entries stay for the clean-up
  // at the end of stream_thread.
  if (std::find(frame_queue_.begin(), frame_queue_.end(), nullptr) != frame_queue_.end()) {
    stop = true;
    return nullptr;
  }
  QC_FRAME_ITEM* newest = nullptr;
  for (QC_FRAME_ITEM* item : frame_queue_) {
    // Commands run under the queue lock, so the camera's callback waits at its push while the
    // renderer starts. They run even when queued behind the newest frame, which is drawn
    // afterwards.
    if (item->command != kFrame) {
      execute_command(item);
      continue;
    }
    // With frames A, B and C queued, A and B are freed and C is returned.
    if (newest) free_item(newest);
    newest = item;
  }
  frame_queue_.clear();
  return newest;
}

void CDLL_Camvex::stream_thread() {
  win::set_current_thread_name("Video_Process");
  renderer_ = std::make_unique<CTavoRender>();
  // A failure is logged but the loop still runs, so posted commands get an answer.
  const int created = renderer_->Create_Auto(gdi_only());
  if (created == 0)
    log_line(u"Video_Process-->InitTGL OK");
  else
    log_line(u"Video_Process-->InitTGL Failed, error: %s", text_or_empty(TGL_GetErrorStr(created)));
  bool stop = false;
  while (!stop) {
    bool empty;
    {
      win::LockGuard queue(frame_queue_lock_);
      empty = frame_queue_.empty();
    }
    if (empty) {
      // Sleeps without the lock, leaving the queue open to the callback and to posters.
      win::sleep_ms(1);
      continue;
    }
    QC_FRAME_ITEM* item = take_newest_frame(stop);
    if (!item) continue;
    if (!device_open_) {
      free_item(item);
      continue;
    }
    if (digital_zoom_ && zoom_divisor_ > 2.0f) apply_digital_zoom(*item->frame);
    OnVideoStream(item->raw, item->frame);
    // The item alone: OnVideoStream has taken its raw and frame.
    TUL_Free(item);
  }
  win::LockGuard queue(frame_queue_lock_);
  for (QC_FRAME_ITEM* item : frame_queue_) {
    if (!item) continue;
    // A poster still waiting here would block for ever without an answer, and it frees the item
    // itself.
    if (item->event) {
      item->result = TGL_ERROR_INVALID_HANDLE;
      item->event->set();
    } else {
      free_item(item);
    }
  }
  frame_queue_.clear();
  renderer_->Cleanup();
  renderer_.reset();
}

void CDLL_Camvex::apply_digital_zoom(TGL_IMAGE& frame) {
  const float divisor = zoom_divisor_;
  const int w = frame.width, h = frame.height;
  // For 1920 x 1080 and 16.65: left 115, top 64, right 1804, bottom 1015, so 1689 x 951 pixels are
  // cut out.
  const int left = static_cast<int>(w / divisor), top = static_cast<int>(h / divisor);
  const int right = static_cast<int>(w - w / divisor), bottom = static_cast<int>(h - h / divisor);
  unsigned char* cut = nullptr;
  int code = TIL_DIB_CLIP(image_, 24, w, h, frame.pixels, left, top, right - left, bottom - top, &cut);
  // The cut is a separate buffer, so the old pixels can go before the scaler fills the same field.
  TUL_Free(frame.pixels);
  frame.pixels = nullptr;
  if (code) {
    log_line(u"Video_Process-->TIL_DIB_CLIP() error: %s", text_or_empty(TIL_GetErrorStr(code)));
    TUL_Free(cut);
    return;
  }
  // Scaling back to w x h keeps the frame's width, height and size true.
  code = TIL_RGB_AA_SCALE(image_, right - left, bottom - top, cut, w, h, &frame.pixels);
  if (code) log_line(u"Video_Process-->TIL_RGB_AA_SCALE() error: %s", text_or_empty(TIL_GetErrorStr(code)));
  TUL_Free(cut);
}

void CDLL_Camvex::free_kept_frame() {
  win::LockGuard kept(kept_lock_);
  TUL_Free(kept_.raw);
  TUL_Free(kept_.pixels);
  // Clearing the pointers keeps the next keep_frame from freeing the same buffers again.
  kept_ = {};
}

bool CDLL_Camvex::keep_frame(QC_JPG_PACKET* raw, TGL_IMAGE* frame) {
  win::LockGuard kept(kept_lock_);
  TUL_Free(kept_.raw);
  TUL_Free(kept_.pixels);
  kept_.raw_length = raw->size;
  // The buffers are taken over, not copied, so the caller frees the two headers and leaves their
  // pixels alone.
  kept_.raw = raw->pixels;
  kept_.pixels = frame->pixels;
  kept_.record = *frame;
  // Tested under kept_lock_ so that a close on another thread cannot leave a frame behind.
  if (device_open_) return true;
  TUL_Free(kept_.raw);
  TUL_Free(kept_.pixels);
  kept_ = {};
  return false;
}

void CDLL_Camvex::OnVideoStream(QC_JPG_PACKET* raw, TGL_IMAGE* frame) {
  if (!raw) return log_line(u"OnVideoStream Failed, jpgPkt Is NULL");
  if (!frame) return log_line(u"OnVideoStream Failed, rgbPkt Is NULL");
  if (!device_open_) {
    log_line(u"OnVideoStream Failed, m_qcdp Has Been Closed");
    return free_pair(raw, frame);
  }
  // On false the pixels are gone, so whatever uses them belongs inside this block.
  if (keep_frame(raw, frame)) {
    if (recording_) encode_frame(*frame);
    feed_frame_watchers(*frame);
    QC_PAGE_BLOCK pages;
    {
      std::lock_guard block(page_block_lock_);
      if (process_type_ == 1 && !recording_) {
        std::lock_guard view(view_lock_);
        overlay_outline_ = single_page_outline_;
      }
      pages = page_block_;
    }
    draw_frame(frame, pages);
    post_frame_news();
  }
  TUL_Free(raw);
  TUL_Free(frame);
}

// The host hears of a frame once it is kept for a capture and drawn: told at its arrival, the host
// enabled capturing while a loaded machine's stream thread had kept no frame yet, and the first
// capture failed. Nothing is told once a pause has returned.
void CDLL_Camvex::post_frame_news() {
  win::LockGuard queue(frame_queue_lock_);
  if (!paused_) post(messages_.frame, 0, 0);
}

void CDLL_Camvex::encode_frame(const TGL_IMAGE& frame) {
  int angle, zoom;
  {
    std::lock_guard view(view_lock_);
    // Clears the outline during recording, so an old one does not return when recording ends.
    overlay_outline_ = {};
    angle = angle_;
    zoom = zoom_;
  }
  if (int code = TRL_X264Encode(recorder_, record_texts_, angle, zoom, 3, frame.timestamp, frame.width, frame.height,
                                frame.pixels))
    log_line(u"TRL_X264Encode() error: %s", text_or_empty(TRL_GetErrorStr(code)));
}

void CDLL_Camvex::draw_frame(TGL_IMAGE* frame, const QC_PAGE_BLOCK& pages) {
  TGL_OUTLINE outline{};
  const TGL_OUTLINE* outlines = &outline;
  int count = 0, mode = 0;
  int angle, zoom;
  POINT pan;
  {
    std::lock_guard view(view_lock_);
    angle = angle_;
    zoom = zoom_;
    pan = drag_.pan;
    const Outline& o = overlay_outline_;
    const bool has_outline = o != Outline{};
    const int type = process_type_;
    if (recording_) {
      mode = 0;
    } else if (multi_page_ && type == 1 && pages.count > 0) {
      outlines = pages.pages;
      // pages holds 20 entries, so a larger count must not reach the renderer.
      count = std::min(pages.count, 20);
      mode = 2;
    } else if (type == 4) {
      // The whole frame as one outline: after the leading 0 come the corners (0,0), (1,0), (1,1)
      // and (0,1).
      outline = {0, 0, 0, 1, 0, 1, 1, 0, 1};
      count = 1;
      mode = dual_page_mode_;
    } else if (has_outline) {
      outline = {0, o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7]};
      count = 1;
      mode = 2;
    } else {
      // No outline is passed here: count stays 0 and the renderer gets a null list, even with mode
      // 2 for type 3.
      mode = type == 3 ? 2 : 0;
    }
  }
  const bool texts = !recording_;
  renderer_->Render(texts ? preview_texts_ : nullptr, texts ? record_texts_ : nullptr, pan.x, pan.y, count,
                    count ? outlines : nullptr, mode, angle, zoom, frame);
}

}  // namespace camvex
