// A platform window on a thread of its own whose renderer target is a memory surface: the host
// a camera engine posts to and draws into when a benchmark drives the engine without a program.
#pragma once

#include <tgl/memory_surface.h>
#include <win/messages.h>
#include <win/native_surface.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace bench_support {

class HostWindowThread {
 public:
  // procedure runs on the window's thread for every message the window receives.
  using Procedure = std::function<LRESULT(UINT message, WPARAM wparam, LPARAM lparam)>;

  HostWindowThread(int width, int height, Procedure procedure) : surface_(width, height) {
    std::mutex ready_lock;
    std::condition_variable ready;
    thread_ = std::thread([&, width, height, procedure = std::move(procedure)] {
      const HWND window = win::create_window(
          [procedure](HWND, UINT message, WPARAM wparam, LPARAM lparam) { return procedure(message, wparam, lparam); });
      win::NativeSurface native;
      native.render_target = surface_.window();
      native.client_size = [width, height] { return SIZE{width, height}; };
      win::set_native_surface(window, native);
      {
        std::lock_guard guard(ready_lock);
        window_ = window;
        thread_id_ = win::window_thread_id(window);
      }
      ready.notify_all();
      win::run_message_loop();
      win::destroy_window(window);
    });
    std::unique_lock guard(ready_lock);
    ready.wait(guard, [&] { return window_ != nullptr; });
  }
  ~HostWindowThread() {
    win::post_thread_message(thread_id_, WM_QUIT, 0, 0);
    thread_.join();
  }
  HostWindowThread(const HostWindowThread&) = delete;
  HostWindowThread& operator=(const HostWindowThread&) = delete;

  HWND window() const { return window_; }
  int presented() const { return surface_.presented_count(); }

 private:
  tgl::MemorySurface surface_;
  std::thread thread_;
  HWND window_ = nullptr;
  win::ThreadId thread_id_ = 0;
};

}  // namespace bench_support
