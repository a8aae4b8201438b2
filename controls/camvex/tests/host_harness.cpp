// The test host: records what arrives and frees it the way the host program does.
#include "host_harness.h"

#include <future>

#include <win/bstr.h>
#include <win/native_surface.h>

namespace camvex::testing {

namespace {
// Lies at 1025, below the ids in HostMessage, so it cannot be taken for an engine message.
constexpr UINT kDrainMessage = WM_USER + 1;
}

HostHarness::HostHarness(int width, int height) : surface_(std::make_unique<tgl::MemorySurface>(width, height)) {
  std::promise<HWND> created;
  auto ready = created.get_future();
  // The thread creates the window itself because a window's messages go to the thread that made
  // it. It starts in the constructor body, when the lock and maps declared after thread_ already
  // exist for handle() to use.
  thread_ = std::thread([this, &created] {
    const HWND window = win::create_window(
        [this](HWND, UINT message, WPARAM wparam, LPARAM lparam) { return handle(message, wparam, lparam); });
    win::NativeSurface native;
    native.render_target = surface_->window();
    native.client_size = [this] { return SIZE{surface_->width(), surface_->height()}; };
    native.capture_mouse = [this] { ++captures_; };
    native.release_mouse = [this] { ++releases_; };
    native.set_cursor_position = [this](POINT point) {
      std::lock_guard guard(lock_);
      cursor_ = point;
    };
    win::set_native_surface(window, native);
    // Published only after the surface is attached, so nobody can get a window handle that has no
    // surface yet.
    created.set_value(window);
    win::run_message_loop();
    win::destroy_window(window);
  });
  window_ = ready.get();
  thread_id_ = win::window_thread_id(window_);
}

// WM_QUIT ends the message loop, after which the thread destroys its own window. The join must
// finish before the members go, because handle() and the surface callbacks use them.
HostHarness::~HostHarness() {
  win::post_thread_message(thread_id_, WM_QUIT, 0, 0);
  thread_.join();
}

void HostHarness::set_message_ids(CDLL_CamvexImp& engine) const {
  engine.TAVO_SetDeviceEventMessage(kDeviceMessage);
  engine.TAVO_SetStreamMessages(kAudioMessage, kFrameMessage);
  engine.TAVO_SetRecordMessage(kRecordMessage);
  engine.TAVO_SetProcessMessage(kProcessMessage);
  engine.TAVO_SetImageMessage(kImageMessage);
  engine.TAVO_SetTriggerMessage(kTriggerMessage);
  engine.TAVO_SetPdfMessage(kPdfMessage);
  engine.TAVO_SetHttpMessage(kHttpMessage);
}

// Runs on the window's thread. Each case copies what the tests need before giving the block back,
// since the pointers are dead after that.
LRESULT HostHarness::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  // Returns before the bookkeeping, so drains never show up in the counts.
  if (message == kDrainMessage) {
    reinterpret_cast<std::promise<void>*>(wparam)->set_value();
    return 0;
  }
  // Loaded once, so one message uses one engine throughout even if attach() swaps the pointer
  // meanwhile; release_engine() relies on this.
  CDLL_CamvexImp* engine = engine_;
  Received entry{message, wparam, {}, {}, {}, {}, {}, {}};
  switch (message) {
    case kImageMessage:
      entry.path = reinterpret_cast<const char16_t*>(lparam);
      engine->TAVO_Free(reinterpret_cast<void*>(lparam));
      break;
    case kRecordMessage:
      entry.progress = *reinterpret_cast<QC_RECORD_PROGRESS*>(wparam);
      engine->TAVO_Free(reinterpret_cast<void*>(wparam));
      break;
    case kProcessMessage: {
      const auto* results = reinterpret_cast<const QC_IMAGE_RESULT*>(wparam);
      // Here lparam is the number of results and wparam the block; the barcode message has them
      // the other way round.
      entry.results.assign(results, results + lparam);
      engine->TAVO_Free(reinterpret_cast<void*>(wparam));
      break;
    }
    case kBarcodeMessage: {
      const auto* codes = reinterpret_cast<const BARCODE_DATA*>(lparam);
      entry.barcodes.assign(codes, codes + wparam);
      engine->TAVO_Free(reinterpret_cast<void*>(lparam));
      break;
    }
    // Audio packets return through their own call and not through TAVO_Free.
    case kAudioMessage: engine->TAVO_OnAudioPacket(reinterpret_cast<QC_AUDIO_PACKET*>(wparam)); break;
    case kPdfMessage: {
      auto* result = reinterpret_cast<QC_PDF_RESULT*>(wparam);
      // The kept copy has a null file because the string is freed next. That string must go before
      // the block that holds its pointer.
      entry.pdf = {result->error, result->count, nullptr};
      win::free_bstr(result->file);
      engine->TAVO_Free(result);
      break;
    }
    case kHttpMessage: {
      const BSTR text = reinterpret_cast<BSTR>(lparam);
      entry.text = std::u16string(win::bstr_view(text));
      win::free_bstr(text);
      break;
    }
    default:  // frame, trigger, device event: nothing to read or free
      break;
  }
  // Counted only after the block went back, so a test woken by wait_for() knows that the hand-back
  // is done. Count and entry change under one lock, so received() already has the entry.
  std::lock_guard guard(lock_);
  ++counts_[message];
  if (message != kFrameMessage) received_[message].push_back(std::move(entry));
  arrived_.notify_all();
  return 0;
}

int HostHarness::count(UINT message) const {
  std::lock_guard guard(lock_);
  const auto found = counts_.find(message);
  return found == counts_.end() ? 0 : found->second;
}

bool HostHarness::wait_for(UINT message, int count, int timeout_ms) {
  std::unique_lock guard(lock_);
  // `count` is a total since the host was created, not a number of new messages; if it is already
  // reached, the call returns at once.
  return arrived_.wait_for(guard, std::chrono::milliseconds(timeout_ms), [&] { return counts_[message] >= count; });
}

std::vector<Received> HostHarness::received(UINT message) const {
  std::lock_guard guard(lock_);
  const auto found = received_.find(message);
  return found == received_.end() ? std::vector<Received>{} : found->second;
}

void HostHarness::drain() {
  std::promise<void> done;
  auto finished = done.get_future();
  // The promise lives on this stack frame, so the wait also keeps it alive until handle() has set
  // it. If the post fails there is no wait. Calling this from the window's own thread would block
  // forever, as that thread has to answer.
  if (win::post_message(window_, kDrainMessage, reinterpret_cast<WPARAM>(&done), 0)) finished.wait();
}

}  // namespace camvex::testing
