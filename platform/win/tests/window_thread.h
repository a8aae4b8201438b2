// A thread that owns one window and runs its message loop until the helper is destroyed.
#pragma once

#include <future>
#include <thread>

#include <win/messages.h>

// Gives a test a window whose procedure runs on a thread of its own. The constructor waits on a
// future until that thread has created the window, so the handle and thread id can be used at
// once. stop() posts WM_QUIT, which ends the loop, and joins the thread after it has destroyed the
// window.
class WindowThread {
 public:
  explicit WindowThread(win::WindowProcedure procedure) {
    std::promise<HWND> created;
    std::future<HWND> ready = created.get_future();
    thread_ = std::thread([procedure = std::move(procedure), &created]() mutable {
      const HWND window = win::create_window(std::move(procedure));
      created.set_value(window);
      win::run_message_loop();
      win::destroy_window(window);
    });
    window_ = ready.get();
    thread_id_ = win::window_thread_id(window_);
  }
  ~WindowThread() { stop(); }
  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;

  void stop() {
    // Lets the destructor follow an explicit stop(). Calling stop() from the window's own thread
    // would make that thread join itself.
    if (!thread_.joinable()) return;
    win::post_thread_message(thread_id_, WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND window() const { return window_; }
  win::ThreadId thread_id() const { return thread_id_; }

 private:
  std::thread thread_;
  HWND window_ = nullptr;
  win::ThreadId thread_id_ = 0;
};
