// Pages found in the live image (clip thread), the page-turn trigger and barcodes read from
// the preview (barcode thread).
#include <algorithm>
#include <cstring>
#include <vector>

#include <zbar.h>

#include <win/thread.h>

#include "engine.h"
#include "engine_log.h"

namespace camvex {

namespace {

// Watches the live frames for pages, page turns and barcodes. feed_frame_watchers() copies a frame
// into a one-frame slot for the barcode thread and another for the clip thread, and runs the
// page-turn check itself. A slot is free while its pixels are null: the feeder fills only a free
// slot, and the thread empties it after use, so frames that come meanwhile are skipped, not
// queued. Found pages are kept as fractions of the picture size under page_block_lock_; barcodes
// are posted to the host.
constexpr int kMaxPages = 20;
// Longest text kept, without its terminator: the '\0' may land at index 1025, so
// BARCODE_DATA::text needs room for 1026 characters.
constexpr int kLongestBarcode = 1025;

// A frame record with a pixel copy of its own; false when memory ran out.
bool copy_frame(const TGL_IMAGE& frame, TGL_IMAGE& copy) {
  if (!frame.pixels || frame.size <= 0) return false;
  copy = frame;
  copy.pixels = static_cast<uint8_t*>(TUL_Alloc(frame.size));
  // The copy's pixels are null at this point, so a slot filled this way still counts as free and
  // the next frame tries again.
  if (!copy.pixels) return false;
  std::memcpy(copy.pixels, frame.pixels, frame.size);
  return true;
}

void free_frame(TGL_IMAGE& frame) {
  TUL_Free(frame.pixels);
  // Clearing the record is what marks a slot as free again.
  frame = {};
}

}  // namespace

int CDLL_Camvex::TAVO_SetMultiPage(int on) {
  // Only the change from off to on forgets the old pages; repeating the call while on keeps them.
  if (on && !multi_page_) {
    std::lock_guard block(page_block_lock_);
    page_block_ = {};
  }
  multi_page_ = on != 0;
  return on;
}

int CDLL_Camvex::detected_page_count() {
  // Can wait for a whole detection, as clip_thread() holds this lock throughout detect_pages().
  std::lock_guard block(page_block_lock_);
  return page_block_.count;
}

void CDLL_Camvex::TAVO_SetPageTurnDetect(int on) {
  page_turn_ = on != 0;
  if (!device_open_ || !on) return;
  // Held across the call because the detector reads the kept frame's pixels in place.
  win::LockGuard kept(kept_lock_);
  const int result = JW_PageTurningDetectFromData_Init(kept_.pixels, kept_.record.width, kept_.record.height, 2, 0, 0);
  log_line(u"JW_PageTurningDetectFromData_Init nRet = %d ", result);
}

void CDLL_Camvex::TAVO_SetBarcode(int enable, int id) {
  barcode_on_ = enable != 0;
  // Stored before the event is set, so the barcode thread has the message id by the time it wakes.
  barcode_message_ = static_cast<uint32_t>(id);
  if (enable && id)
    barcode_enable_.set();
  else
    barcode_enable_.reset();
}

void CDLL_Camvex::feed_frame_watchers(const TGL_IMAGE& frame) {
  if (barcode_enable_.is_set()) {
    std::lock_guard slot(barcode_lock_);
    if (!barcode_frame_.pixels) copy_frame(frame, barcode_frame_);
  }
  // Flips on each call, so that at most every second frame is offered to the clip thread.
  frame_toggle_ = !frame_toggle_;
  if (frame_toggle_ && !recording_ && process_type_ == 1) {
    std::lock_guard cache(clip_cache_lock_);
    if (!clip_cache_.pixels) copy_frame(frame, clip_cache_);
  }
  if (page_turn_) {
    // With this flag set, a frame counts only when the focus query succeeds and its third value is
    // 1. The early return must stay behind the barcode and clip steps, or they would miss frames.
    if (firmware_family_) {
      int a = 0, b = 0, c = 0;
      if (GetDeviceFocusState(&a, &b, &c) != 0 || c != 1) return;
    }
    if (JW_PageTurningDetectFromData_Update(frame.pixels, frame.width, frame.height, 0, 0) == 1) post_trigger();
  }
}

void CDLL_Camvex::clip_thread() {
  win::set_current_thread_name("Page_Clip");
  while (!clip_stop_.wait(10)) {
    if (!device_open_ || process_type_ != 1) continue;
    // Held through the detection, so the cached pixels cannot be replaced while they are read. The
    // order is this lock first, then page_block_lock_.
    std::lock_guard cache(clip_cache_lock_);
    if (!clip_cache_.pixels) continue;
    if (multi_page_) {
      std::lock_guard block(page_block_lock_);
      detect_pages(clip_cache_);
    } else {
      // Called without page_block_lock_, since detect_page() takes it itself, and only to store
      // the result.
      detect_page(clip_cache_);
    }
    free_frame(clip_cache_);
  }
  std::lock_guard cache(clip_cache_lock_);
  free_frame(clip_cache_);
}

void CDLL_Camvex::detect_page(const TGL_IMAGE& frame) {
  IMG_PROCESS_PARAM param{};
  param.nCornerWhite = corner_white_;
  param.mode = 2;
  PageCorners corners{};
  Outline outline{};
  // The size test guards the divisions below. Without a page the empty outline is stored, which
  // removes the previous one.
  if (JW_DetectSinglePageFromData(frame.pixels, frame.width, frame.height, &corners, &param) == 0 &&
      format_.width > 0 && format_.height > 0) {
    for (int k = 0; k < 4; ++k) {
      // Corners become fractions of the picture: x = 1000 at a width of 4000 gives 0.25.
      outline[2 * k] = corners.Corners[k].x / static_cast<float>(format_.width);
      outline[2 * k + 1] = corners.Corners[k].y / static_cast<float>(format_.height);
    }
  }
  std::lock_guard block(page_block_lock_);
  single_page_outline_ = outline;
}

// Called with the page-block lock held.
void CDLL_Camvex::detect_pages(const TGL_IMAGE& frame) {
  JW_MultiPageCorners found{};
  if (JW_DetectMultiPageFromData(frame.pixels, frame.width, frame.height, &found, 2) != 0) {
    // A failed detection clears the pages, whereas a negative corner further down keeps them.
    page_block_ = {};
    return;
  }
  // Built aside and stored only when complete, so leaving the loop early keeps the previous block
  // whole.
  QC_PAGE_BLOCK block{};
  // Caps the count at the kMaxPages entries handled here: 23 pages found become 20.
  block.count = std::min(found.Count, kMaxPages);
  const float W = static_cast<float>(format_.width), H = static_cast<float>(format_.height);
  for (int i = 0; i < block.count; ++i) {
    const PageCorners& page = found.Pages[i];
    float values[8];
    for (int k = 0; k < 4; ++k) {
      values[2 * k] = page.Corners[k].x / W;
      values[2 * k + 1] = page.Corners[k].y / H;
    }
    // A page reaching past the picture is a bad detection: keep the previous pages.
    if (std::any_of(std::begin(values), std::end(values), [](float v) { return v < 0; })) return;
    block.pages[i] = {0, values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7]};
  }
  page_block_ = block;
}

void CDLL_Camvex::barcode_thread() {
  win::set_current_thread_name("Barcode_Read");
  for (;;) {
    if (barcode_wait_ends()) return;
    TGL_IMAGE frame{};
    {
      std::lock_guard slot(barcode_lock_);
      // Copies the record, not the pixels. The slot stays filled during the scan, which keeps the
      // feeder from replacing them, so the lock need not be held while reading.
      frame = barcode_frame_;
    }
    if (!frame.pixels) continue;
    read_barcodes(frame);
    std::lock_guard slot(barcode_lock_);
    free_frame(barcode_frame_);
  }
}

// Waits 10 ms, then until reading is enabled; true when the thread is to end.
bool CDLL_Camvex::barcode_wait_ends() {
  if (barcode_stop_.wait(10)) return true;
  // barcode_stop_ must stay first in the list, because result 0 is taken as the order to end.
  return win::Event::wait_any({&barcode_stop_, &barcode_enable_}) == 0;
}

void CDLL_Camvex::read_barcodes(const TGL_IMAGE& frame) {
  uint8_t* grey = nullptr;
  if (int code = TIL_BGR_To_GRAY(image_, frame.width, frame.height, frame.pixels, &grey)) {
    log_line(u"barcode_proc, TIL_BGR_To_GRAY() error: %s", text_or_empty(TIL_GetErrorStr(code)));
    return;
  }
  // Grey rows are padded to a multiple of 4 bytes, while zbar's Y800 wants them without gaps: a
  // width of 642 gives a stride of 644, and the copy drops 2 bytes per row.
  const int stride = (frame.width + 3) / 4 * 4;
  std::vector<uint8_t> packed(static_cast<std::size_t>(frame.width) * frame.height);
  for (int y = 0; y < frame.height; ++y)
    std::memcpy(&packed[static_cast<std::size_t>(y) * frame.width], grey + static_cast<std::size_t>(y) * stride,
                frame.width);
  TUL_Free(grey);

  zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
  // ZBAR_NONE addresses all symbologies at once, so the ISBN-10 exception has to come after it.
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1);
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_ISBN10, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_t* image = zbar::zbar_image_create();
  zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(image, frame.width, frame.height);
  // With no cleanup handler zbar does not free the data; packed must outlive the image.
  zbar::zbar_image_set_data(image, packed.data(), packed.size(), nullptr);
  const int count = zbar::zbar_scan_image(scanner, image);
  // Must come before the image is destroyed, since the symbols belong to it.
  if (count > 0) post_barcodes(image, count);
  zbar::zbar_image_destroy(image);
  zbar::zbar_image_scanner_destroy(scanner);
}

void CDLL_Camvex::post_barcodes(zbar::zbar_image_t* image, int count) {
  auto* records = static_cast<BARCODE_DATA*>(TUL_Alloc(count * static_cast<int>(sizeof(BARCODE_DATA))));
  if (!records) return log_line(u"barcode_proc, TUL_Alloc() error: Out Of Memory");
  int i = 0;
  for (const zbar::zbar_symbol_t* symbol = zbar::zbar_image_first_symbol(image); symbol && i < count;
       symbol = zbar::zbar_symbol_next(symbol), ++i) {
    BARCODE_DATA& record = records[i];
    record.type = static_cast<uint16_t>(zbar::zbar_symbol_get_type(symbol));
    // Longer data is cut, not refused: 2000 bytes become 1025, and the record's length says 1025.
    const int length = std::min<int>(static_cast<int>(zbar::zbar_symbol_get_data_length(symbol)), kLongestBarcode);
    std::memcpy(record.text, zbar::zbar_symbol_get_data(symbol), length);
    record.text[length] = '\0';
    record.length = length;
  }
  // i is the number of records filled. The receiver owns the block once it is posted.
  if (!post(barcode_message_, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(records))) TUL_Free(records);
}

}  // namespace camvex
