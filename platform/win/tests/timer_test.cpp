// Window timers: repeating, restarting from any thread, and stopped with their window.
#include <win/messages.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Checks timers that reach a window procedure as WM_TIMER with the timer's id in the WPARAM. A
// test sets its timers, runs the message loop on its own thread until a handler posts the quit
// message, and then examines the recorded ticks. Setting an id that is already running restarts it
// with the new period. Time checks are mostly lower bounds, because a busy machine can only make a
// tick later.
TEST(Timer, FiresRepeatedlyAndSettingTheSameIdRestartsIt) {
  std::vector<Clock::time_point> ticks;
  const HWND window = win::create_window([&](HWND self, UINT message, WPARAM id, LPARAM) -> LRESULT {
    if (message != WM_TIMER || id != 7) return 0;
    ticks.push_back(Clock::now());
    // The restart happens inside tick 3, so the gap from ticks[2] to ticks[3] is the first to show
    // the 150 ms period.
    if (ticks.size() == 3) win::set_timer(self, 7, 150);  // restart with a longer period
    if (ticks.size() == 4) {
      win::kill_timer(self, 7);
      win::post_quit_message(0);
    }
    return 0;
  });
  const auto start = Clock::now();
  ASSERT_EQ(win::set_timer(window, 7, 20), 7u);
  win::run_message_loop();
  ASSERT_EQ(ticks.size(), 4u);
  EXPECT_GE(ticks[0] - start, milliseconds(20));
  // One millisecond of slack, because a tick handled slightly late shortens the gap to the next
  // one.
  EXPECT_GE(ticks[1] - ticks[0], milliseconds(19));
  EXPECT_GE(ticks[3] - ticks[2], milliseconds(150));
  EXPECT_FALSE(win::kill_timer(window, 7));  // already killed by its handler
  win::destroy_window(window);
}

TEST(Timer, RestartingFromAnotherThreadTakesTheNewPeriodAtOnce) {
  Clock::time_point tick;
  const HWND window = win::create_window([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_TIMER) {
      tick = Clock::now();
      win::post_quit_message(0);
    }
    return 0;
  });
  const auto start = Clock::now();
  win::set_timer(window, 1, 5000);
  Clock::time_point restarted;
  std::thread restarter([&] {
    std::this_thread::sleep_for(milliseconds(30));
    // Taken before the timer is set, so the measured gap cannot come out shorter than the new
    // period.
    restarted = Clock::now();
    win::set_timer(window, 1, 100);  // the sleeping loop must wake up for the nearer time
  });
  win::run_message_loop();
  restarter.join();
  EXPECT_GE(tick - restarted, milliseconds(100));
  // The first period was 5000 ms, so a tick before 4000 can only come from the restart.
  EXPECT_LT(tick - start, milliseconds(4000));
  win::destroy_window(window);
}

TEST(Timer, TimersOfADestroyedWindowStopAndOthersKeepRunning) {
  int doomed_ticks = 0;
  int survivor_ticks = 0;
  const HWND doomed = win::create_window([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_TIMER) ++doomed_ticks;
    return 0;
  });
  const HWND survivor = win::create_window([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_TIMER && ++survivor_ticks == 5) win::post_quit_message(0);
    return 0;
  });
  win::set_timer(doomed, 1, 10);
  win::set_timer(survivor, 1, 15);
  // Destroyed before the loop runs. Left alive, its 10 ms timer would fire several times before
  // the survivor's fifth tick at about 5 * 15 = 75 ms.
  win::destroy_window(doomed);
  win::run_message_loop();
  EXPECT_EQ(doomed_ticks, 0);
  EXPECT_EQ(survivor_ticks, 5);
  win::destroy_window(survivor);
}

}  // namespace
