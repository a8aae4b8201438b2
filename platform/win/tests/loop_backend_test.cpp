// An installed loop backend runs every loop of its thread and is woken by posts from other threads.
#include <win/message_backend.h>
#include <win/messages.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A backend built only on the documented contract, the way the window library builds its
// Qt one: it counts wakes and frames, and runs each frame with its own wait.
class CountingDriver final : public win::LoopDriver {
 public:
  explicit CountingDriver(std::atomic<int>& wakes, std::atomic<int>& frames) : wakes_(wakes), frames_(frames) {}

  void wake() override {
    ++wakes_;
    std::lock_guard guard(lock_);
    woken_ = true;
    changed_.notify_one();
  }

  void run(const win::LoopFrame& frame) override {
    ++frames_;
    while (!win::loop_ended(frame)) {
      const auto delay = win::pump_messages();
      if (win::loop_ended(frame)) return;
      std::unique_lock lock(lock_);
      changed_.wait_for(lock, delay.value_or(std::chrono::seconds(10)), [this] { return woken_; });
      woken_ = false;
    }
  }

 private:
  std::atomic<int>& wakes_;
  std::atomic<int>& frames_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool woken_ = false;
};

class CountingBackend final : public win::LoopBackend {
 public:
  std::unique_ptr<win::LoopDriver> make_driver() override { return std::make_unique<CountingDriver>(wakes, frames); }
  std::atomic<int> wakes{0};
  std::atomic<int> frames{0};
};

void run_main_and_modal_loop(const CountingBackend& backend) {
  int nested_result = 0;
  int timer_ticks = 0;
  HWND dialog = nullptr;
  const HWND main_window = win::create_window([&](HWND self, UINT message, WPARAM wparam, LPARAM) -> LRESULT {
    if (message == WM_USER) nested_result = win::run_modal_loop(dialog);
    if (message == WM_USER + 1) win::end_modal_loop(dialog, static_cast<int>(wparam));
    if (message == WM_TIMER && ++timer_ticks == 2) {
      win::kill_timer(self, 1);
      win::post_quit_message(0);
    }
    return 0;
  });
  dialog = win::create_window([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });

  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    win::post_message(main_window, WM_USER, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    win::post_message(main_window, WM_USER + 1, 8, 0);
    win::set_timer(main_window, 1, 10);
  });
  win::run_message_loop();
  poster.join();

  EXPECT_EQ(nested_result, 8);
  EXPECT_EQ(timer_ticks, 2);
  EXPECT_EQ(backend.frames, 2);  // the main loop and the modal one
  EXPECT_GE(backend.wakes, 3);
  win::destroy_window(dialog);
  win::destroy_window(main_window);
}

TEST(LoopBackend, AnInstalledBackendRunsEveryLoopOfTheThreadAndIsWokenByPostsFromOthers) {
  const auto backend = std::make_shared<CountingBackend>();
  win::install_loop_backend(backend);
  // A fresh thread: a backend serves threads that have not run a loop yet.
  std::thread ui_thread([&] { run_main_and_modal_loop(*backend); });
  ui_thread.join();
  win::install_loop_backend(nullptr);
}

}  // namespace
