// Nested modal loops: their order of ending, their results, quit and destroyed windows.
#include <win/message_backend.h>
#include <win/messages.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT message_open = WM_USER + 10;
constexpr UINT message_close = WM_USER + 11;

// Three windows on one thread: each opens the next modally from a posted message, the way
// the main window opens a tool window that opens a message box.
class NestedModalLoops : public testing::Test {
 protected:
  void SetUp() override {
    for (int level = 0; level < 3; ++level) {
      windows_.push_back(win::create_window([this, level](HWND, UINT message, WPARAM wparam, LPARAM) -> LRESULT {
        if (message == message_open && level < 2) {
          const int next = level + 1;
          events_.push_back("open " + std::to_string(next));
          win::post_message(windows_[next], message_open, 0, 0);
          ++opened_;
          const int result = win::run_modal_loop(windows_[next]);
          events_.push_back("closed " + std::to_string(next) + " with " + std::to_string(result));
        } else if (message == message_close) {
          win::end_modal_loop(windows_[wparam], static_cast<int>(wparam) * 10);
        }
        return 0;
      }));
    }
  }
  void TearDown() override {
    for (HWND window : windows_) win::destroy_window(window);
  }

  std::vector<HWND> windows_;
  // Written on the loop thread; the closing thread may only look at opened_.
  std::vector<std::string> events_;
  std::atomic<int> opened_{0};

  void wait_until_innermost_runs() const {
    while (opened_ < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

TEST_F(NestedModalLoops, InnermostEndsFirstAndEachReturnsItsResult) {
  // The innermost window asks for its own end, then for the outer ones in turn.
  win::post_message(windows_[0], message_open, 0, 0);
  std::thread closer([&] {
    wait_until_innermost_runs();
    win::post_message(windows_[2], message_close, 2, 0);
    win::post_message(windows_[1], message_close, 1, 0);
    win::post_message(windows_[0], message_close, 0, 0);
  });
  const int outer = win::run_modal_loop(windows_[0]);
  closer.join();
  EXPECT_EQ(outer, 0);
  const std::vector<std::string> expected = {"open 1", "open 2", "closed 2 with 20", "closed 1 with 10"};
  EXPECT_EQ(events_, expected);
}

TEST_F(NestedModalLoops, AnOuterLoopEndedEarlyReturnsOnlyAfterTheInnerOnes) {
  win::post_message(windows_[0], message_open, 0, 0);
  std::thread closer([&] {
    wait_until_innermost_runs();
    // The outermost is ended first, from another thread; the inner two still run.
    EXPECT_TRUE(win::end_modal_loop(windows_[0], 99));
    win::post_message(windows_[1], message_close, 1, 0);
    win::post_message(windows_[2], message_close, 2, 0);
  });
  const int outer = win::run_modal_loop(windows_[0]);
  closer.join();
  EXPECT_EQ(outer, 99);
  const std::vector<std::string> expected = {"open 1", "open 2", "closed 2 with 20", "closed 1 with 10"};
  EXPECT_EQ(events_, expected);
}

TEST_F(NestedModalLoops, QuitEndsEveryLoopAndDestroyEndsItsOwn) {
  const HWND quitter = win::create_window([](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == message_close) win::post_quit_message(5);
    return 0;
  });
  win::post_message(windows_[0], message_open, 0, 0);
  std::thread closer([&] {
    wait_until_innermost_runs();
    win::post_message(quitter, message_close, 0, 0);
  });
  const int outer = win::run_modal_loop(windows_[0]);
  closer.join();
  EXPECT_EQ(outer, win::modal_ended_without_result);
  const std::vector<std::string> expected = {"open 1", "open 2", "closed 2 with -1", "closed 1 with -1"};
  EXPECT_EQ(events_, expected);

  // A window destroyed while its modal loop runs ends that loop.
  const HWND doomed = windows_[2];
  const HWND killer = win::create_window([doomed](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    win::destroy_window(doomed);
    return 0;
  });
  win::post_message(killer, WM_USER, 0, 0);
  EXPECT_EQ(win::run_modal_loop(doomed), win::modal_ended_without_result);
  EXPECT_FALSE(win::is_window(doomed));
  EXPECT_FALSE(win::end_modal_loop(doomed, 1));
  win::destroy_window(killer);
  win::destroy_window(quitter);
}

// A handler on the way out of a quit that opens another modal window (a question) gets no loop that
// waits: the quit ends it too, and the program still ends.
TEST(ModalLoop, ALoopBegunWhileAQuitUnwindsEndsAtOnce) {
  std::vector<int> results;
  HWND outer = nullptr;
  HWND inner = nullptr;
  const HWND question = win::create_window([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  inner = win::create_window([](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == message_close) win::post_quit_message(3);
    return 0;
  });
  outer = win::create_window([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message != message_open) return 0;
    win::post_message(inner, message_close, 0, 0);
    results.push_back(win::run_modal_loop(inner));
    results.push_back(win::run_modal_loop(question));
    return 0;
  });
  win::post_message(outer, message_open, 0, 0);
  // Should the question wait after all, it is ended with 99 rather than the test hanging.
  std::atomic<bool> done{false};
  std::thread rescue([&] {
    for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) win::end_modal_loop(question, 99);
  });
  results.push_back(win::run_modal_loop(outer));
  done = true;
  rescue.join();
  EXPECT_EQ(results, (std::vector<int>{win::modal_ended_without_result, win::modal_ended_without_result,
                                       win::modal_ended_without_result}));

  // Once the quit has ended every loop, loops wait again.
  const HWND closer = win::create_window([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    win::end_modal_loop(question, 8);
    return 0;
  });
  win::post_message(closer, WM_USER, 0, 0);
  EXPECT_EQ(win::run_modal_loop(question), 8);
  for (HWND window : {outer, inner, question, closer}) win::destroy_window(window);
}

TEST(ModalLoop, AQuitHandledWhileNoLoopRunsEndsTheNextLoop) {
  win::post_quit_message(4);
  win::pump_messages();
  EXPECT_EQ(win::run_message_loop(), 4);

  // A window that destroys itself again from its WM_DESTROY is destroyed once.
  int destroy_messages = 0;
  const HWND window = win::create_window([&](HWND self, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_DESTROY && ++destroy_messages == 1) win::destroy_window(self);
    return 0;
  });
  EXPECT_TRUE(win::destroy_window(window));
  EXPECT_EQ(destroy_messages, 1);
}

TEST(ModalLoop, RefusesWindowsOfOtherThreadsAndUnknownHandles) {
  EXPECT_EQ(win::run_modal_loop(nullptr), win::modal_ended_without_result);
  HWND foreign = nullptr;
  std::thread other([&] { foreign = win::create_window([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }); });
  other.join();  // the thread ended, and its window with it
  EXPECT_EQ(win::run_modal_loop(foreign), win::modal_ended_without_result);
}

}  // namespace
