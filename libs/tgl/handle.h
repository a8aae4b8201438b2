// What both renderer handles share: the creator thread and the started flag.
#pragma once

#include <tgl/tgl.h>
#include <win/guarded_export.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>

namespace tgl {

class RendererHandle {
 public:
  RendererHandle() = default;
  RendererHandle(const RendererHandle&) = delete;
  RendererHandle& operator=(const RendererHandle&) = delete;
  virtual ~RendererHandle() = default;

  bool is_creator_thread() const { return creator_ == std::this_thread::get_id(); }

  bool is_started() const { return not_started_.load() == 0; }
  // Claims the handle for a start-up; false when it already runs.
  bool begin_startup() {
    int expected = 1;
    return not_started_.compare_exchange_strong(expected, 0);
  }
  void mark_not_started() { not_started_.store(1); }
  // Claims the handle for a clean-up; false when it is not started.
  bool begin_cleanup() {
    int expected = 0;
    return not_started_.compare_exchange_strong(expected, 1);
  }

 private:
  const std::thread::id creator_ = std::this_thread::get_id();
  std::atomic<int> not_started_{1};
};

// The checks every handle function makes first: 2 for NULL, 3 from another thread.
inline int check_handle(const RendererHandle* handle) {
  if (handle == nullptr) return TGL_ERROR_INVALID_HANDLE;
  if (!handle->is_creator_thread()) return TGL_ERROR_CROSS_THREAD;
  return 0;
}

}  // namespace tgl

namespace tgl {

// Rows must be there for the frame's size and depth: a record that claims another depth (24 or unset
// for the renderers) or fewer bytes than its rows need is refused.
inline bool frame_fits(const TGL_IMAGE& frame, int bits_per_pixel) {
  if (frame.width <= 0 || frame.height <= 0) return false;
  if (bits_per_pixel == 24 && frame.bits != 0 && frame.bits != 24) return false;
  const int64_t needed = (int64_t(frame.width) * bits_per_pixel + 31) / 32 * 4 * frame.height;
  return needed <= INT32_MAX && (frame.size == 0 || frame.size >= needed);
}

// The one delete of both handles: 2 for NULL, 3 from another thread, else freed.
inline int delete_handle(RendererHandle* handle) {
  if (const int code = check_handle(handle)) return code;
  delete handle;
  return 0;
}

// Runs an export's body: a failed allocation inside the library comes back as "out of memory".
template <class Body>
int run_guarded(Body&& body) noexcept {
  return win::guarded_export(TGL_ERROR_OUT_OF_MEMORY, std::forward<Body>(body));
}

}  // namespace tgl
