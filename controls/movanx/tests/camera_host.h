// A host for the grabber's camera window: a platform window on its own thread whose native surface
// is a memory surface, the virtual camera and microphone, and counts of what the grabber posts.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <movanx/movanx.h>
#include <test_support/temporary_folder.h>
#include <test_support/virtual_camera_folder.h>
#include <tgl/memory_surface.h>

#include "window_thread.h"

namespace movanx_test {

inline constexpr UINT stop_message = 1368;
inline constexpr UINT device_event_message = 1369;
inline constexpr UINT frame_message = 1370;
inline constexpr UINT progress_message = 1371;
inline constexpr UINT image_pair_message = 1372;
inline constexpr UINT run_call_message = WM_USER + 900;

// The camera of the tests: MJPG at three sizes, YUY2 at a width that is no multiple of 4, a still
// pin and a journal of every firmware request.
inline constexpr const char* camera_script =
    "mjpg 3072x1728 1920x1080 1536x1152\n"
    "yuy2 1366x768\n"
    "current MJPG 1920x1080\n"
    "rate 15\n"
    "still yes\n"
    "journal journal.txt\n";

// Saves BGR24 rows (padded to 4 bytes) as screenshots/movanx/<name>.png beside the test program.
void save_screenshot(const std::string& name, const std::vector<uint8_t>& rows, int width, int height);

class CameraHost {
 public:
  // The picture goes to a memory surface, or to the given render target (an X11 window).
  explicit CameraHost(const std::string& script = camera_script, bool with_microphone = true,
                      HWND render_target = nullptr);
  ~CameraHost();

  // Runs a call on the host window's thread, where the host calls the grabber, and waits for it.
  void on_host(const std::function<void()>& call);
  template <typename Result>
  Result on_host_result(const std::function<Result()>& call) {
    Result result{};
    on_host([&] { result = call(); });
    return result;
  }
  bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

  test_support::TemporaryFolder folder;
  test_support::VirtualCameraFolder camera;
  tgl::MemorySurface surface{800, 500};
  CTavoCammerGrabberImp* grabber = nullptr;
  std::atomic<int> frames{0};
  std::atomic<int> stops{0};
  std::atomic<int> device_events{0};
  std::atomic<int> image_pairs{0};
  // Frames are taken but not handed back while set; the host then holds them.
  std::atomic<bool> holding{false};
  std::mutex lock;
  std::vector<GRABBER_FRAME_PACKET*> held;
  std::vector<int64_t> progress_ms;
  std::vector<int64_t> progress_bytes;
  std::function<void(UINT message, WPARAM wparam, LPARAM lparam)> extra;
  WindowThread window;

 private:
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
};

}  // namespace movanx_test
