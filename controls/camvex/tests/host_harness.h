// A host for the engine in tests: a platform/win window on its own thread whose surface is a
// memory surface, which hands every posted block back to the engine exactly once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <camvex/camvex.h>
#include <tgl/memory_surface.h>
#include <win/messages.h>

namespace camvex::testing {

// The main program's ids, and two of our own for the jobs.
enum HostMessage : UINT {
  kFrameMessage = 1370,
  kRecordMessage = 1371,
  kAudioMessage = 1404,
  kProcessMessage = 1405,
  kDeviceMessage = 1406,
  kImageMessage = 1407,
  kTriggerMessage = 1409,
  kBarcodeMessage = 1411,
  kPdfMessage = 1420,
  kHttpMessage = 1421,
};

// What the host kept of one message; frame messages keep nothing.
struct Received {
  UINT message;
  WPARAM wparam;
  std::u16string path;                   // image message
  QC_RECORD_PROGRESS progress{};         // record message
  std::vector<QC_IMAGE_RESULT> results;  // process message
  std::vector<BARCODE_DATA> barcodes;    // barcode message
  QC_PDF_RESULT pdf{};                   // PDF message (file left NULL)
  std::u16string text;                   // upload message
};

class HostHarness {
 public:
  HostHarness(int width, int height);
  ~HostHarness();
  HostHarness(const HostHarness&) = delete;
  HostHarness& operator=(const HostHarness&) = delete;

  HWND window() const { return window_; }
  tgl::MemorySurface& surface() { return *surface_; }
  // The engine that gets the blocks back; set before it can post.
  void attach(CDLL_CamvexImp* engine) { engine_ = engine; }
  void set_message_ids(CDLL_CamvexImp& engine) const;

  int count(UINT message) const;
  // Waits until at least `count` messages of the kind arrived.
  bool wait_for(UINT message, int count, int timeout_ms);
  std::vector<Received> received(UINT message) const;
  int captures() const { return captures_; }
  int releases() const { return releases_; }
  POINT cursor() const {
    std::lock_guard guard(lock_);
    return cursor_;
  }
  // Waits until the window's thread has handled everything posted so far.
  void drain();

 private:
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);

  std::unique_ptr<tgl::MemorySurface> surface_;
  std::atomic<CDLL_CamvexImp*> engine_{nullptr};
  std::thread thread_;
  HWND window_ = nullptr;
  win::ThreadId thread_id_ = 0;
  mutable std::mutex lock_;
  std::condition_variable arrived_;
  std::map<UINT, std::vector<Received>> received_;
  std::map<UINT, int> counts_;
  std::atomic<int> captures_{0};
  std::atomic<int> releases_{0};
  POINT cursor_{-1, -1};
};

}  // namespace camvex::testing
