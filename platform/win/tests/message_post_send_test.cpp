// Posted messages keep each sender's order; sent messages block, answer and never deadlock.
#include <win/messages.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "window_thread.h"

namespace {

// Windows leaves the numbers from WM_USER upwards to the program, so these do not collide with
// system messages such as WM_QUIT.
constexpr UINT message_item = WM_USER + 1;
constexpr UINT message_done = WM_USER + 2;
constexpr UINT message_ask = WM_USER + 3;
constexpr UINT message_answer = WM_USER + 4;

TEST(PostMessage, KeepsEachSendersOrderWithManyThreadsPostingAtOnce) {
  constexpr int senders = 8;
  constexpr int per_sender = 3000;
  // Touched only by the handler, which runs on this thread's loop, so neither this nor the
  // counters need a lock.
  std::vector<int> next_expected(senders, 0);
  int received = 0;
  int finished_senders = 0;
  bool in_order = true;
  const HWND window = win::create_window([&](HWND, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
    if (message == message_item) {
      const auto sender = static_cast<int>(wparam);
      // After item 4 of a sender, only its item 5 is in order. One miss keeps the flag false for
      // good, even though the next expected number moves on from the item received.
      in_order = in_order && lparam == next_expected[sender];
      next_expected[sender] = static_cast<int>(lparam) + 1;
      ++received;
    } else if (message == message_done && ++finished_senders == senders) {
      // Each sender posts its done message after its items, so with order kept, the eighth one
      // means that all 24,000 items were handled and the quit leaves none behind.
      win::post_quit_message(7);
    }
    return 0;
  });

  std::vector<std::thread> threads;
  for (int sender = 0; sender < senders; ++sender) {
    threads.emplace_back([=] {
      for (int i = 0; i < per_sender; ++i) ASSERT_TRUE(win::post_message(window, message_item, sender, i));
      win::post_message(window, message_done, 0, 0);
    });
  }
  EXPECT_EQ(win::run_message_loop(), 7);
  for (auto& thread : threads) thread.join();
  EXPECT_TRUE(in_order);
  EXPECT_EQ(received, senders * per_sender);
  EXPECT_TRUE(win::destroy_window(window));
}

TEST(PostMessage, FailsOnDestroyedOrUnknownHandlesAndDropsWhatWasQueued) {
  int handled = 0;
  const HWND window = win::create_window([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == message_item) ++handled;
    return 0;
  });
  // No loop runs before the window is destroyed, so this message is still queued at that moment.
  ASSERT_TRUE(win::post_message(window, message_item, 0, 0));
  ASSERT_TRUE(win::destroy_window(window));
  EXPECT_FALSE(win::is_window(window));

  // The caller keeps ownership of a payload whose post failed, so nothing leaks.
  auto payload = std::make_unique<int>(42);
  EXPECT_FALSE(win::post_message(window, message_item, reinterpret_cast<WPARAM>(payload.get()), 0));
  EXPECT_FALSE(win::post_message(nullptr, message_item, 0, 0));
  EXPECT_FALSE(win::post_message(reinterpret_cast<HWND>(0xDEADBEEF), message_item, 0, 0));
  // A send to a dead window returns 0 at once; with nobody left to answer, waiting would never
  // end.
  EXPECT_EQ(win::send_message(window, message_item, 0, 0), 0);
  EXPECT_EQ(win::set_timer(window, 1, 10), 0u);
  EXPECT_FALSE(win::destroy_window(window));

  // A newer window never gets the destroyed one's handle.
  const HWND newer = win::create_window([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  EXPECT_NE(newer, window);
  // Lets the loop below handle whatever is still queued and then return. Without a quit it would
  // wait for ever.
  win::post_quit_message(0);
  win::run_message_loop();
  EXPECT_EQ(handled, 0);  // the message queued before the destruction was dropped
  win::destroy_window(newer);
}

TEST(SendMessage, FromAnotherThreadBlocksAndReturnsTheHandlersResultOnTheWindowsThread) {
  std::atomic<win::ThreadId> handled_on{0};
  WindowThread owner([&](HWND, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
    if (message != message_ask) return 0;
    handled_on = win::current_thread_id();
    return static_cast<LRESULT>(wparam) * 1000 + lparam;
  });
  // 12 * 1000 + 34 = 12034, so the result proves that both parameters arrived and that the
  // handler's own value came back.
  EXPECT_EQ(win::send_message(owner.window(), message_ask, 12, 34), 12034);
  EXPECT_EQ(handled_on.load(), owner.thread_id());
  EXPECT_NE(handled_on.load(), win::current_thread_id());
}

TEST(SendMessage, FromTheWindowsOwnThreadRunsDirectlyWithoutALoop) {
  const win::ThreadId self = win::current_thread_id();
  win::ThreadId handled_on = 0;
  const HWND window = win::create_window([&](HWND, UINT, WPARAM wparam, LPARAM) -> LRESULT {
    handled_on = win::current_thread_id();
    return static_cast<LRESULT>(wparam) + 1;
  });
  // No loop runs on this thread, so the handler must be called directly; a queued message would
  // leave the thread waiting for itself.
  EXPECT_EQ(win::send_message(window, message_ask, 41, 0), 42);
  EXPECT_EQ(handled_on, self);
  win::destroy_window(window);
}

TEST(SendMessage, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  // The worker's send is answered by a handler that sends back to the worker's window
  // while the worker is still blocked in its own send.
  HWND worker_window = nullptr;
  const HWND main_window = win::create_window([&](HWND, UINT message, WPARAM wparam, LPARAM) -> LRESULT {
    // Runs while the worker is blocked in its own send, so the worker has to serve incoming sends
    // during that wait. Its window answers 20 * 2 = 40, and the 1 added here makes the 41 checked
    // below.
    if (message == message_ask) return win::send_message(worker_window, message_answer, wparam, 0) + 1;
    if (message == message_done) win::post_quit_message(0);
    return 0;
  });
  LRESULT result = 0;
  std::promise<void> created;
  std::thread worker([&] {
    worker_window = win::create_window(
        [](HWND, UINT, WPARAM wparam, LPARAM) -> LRESULT { return static_cast<LRESULT>(wparam) * 2; });
    // Signalled only once worker_window is set. The main thread waits for this before running its
    // loop, so the handler there never sees an empty handle.
    created.set_value();
    result = win::send_message(main_window, message_ask, 20, 0);
    // Posted after the send has returned, so the main loop stays alive for the whole exchange.
    win::post_message(main_window, message_done, 0, 0);
    win::destroy_window(worker_window);
  });
  created.get_future().wait();
  win::run_message_loop();
  worker.join();
  EXPECT_EQ(result, 41);
  win::destroy_window(main_window);
}

TEST(SendMessage, ASenderIsReleasedWhenTheWindowsThreadEnds) {
  std::promise<HWND> created;
  std::promise<void> release;
  std::thread owner([&] {
    // The handler would answer 5, so the 0 expected below shows that the send was released without
    // it ever running.
    created.set_value(win::create_window([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 5; }));
    release.get_future().wait();  // never runs a loop, then ends
  });
  const HWND window = created.get_future().get();
  std::thread ender([&] {
    // Gives the send time to block before the owner ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    release.set_value();
  });
  EXPECT_EQ(win::send_message(window, message_ask, 0, 0), 0);
  ender.join();
  owner.join();
  EXPECT_FALSE(win::is_window(window));
  EXPECT_FALSE(win::post_message(window, message_item, 0, 0));
}

TEST(ThreadMessages, ReachTheThreadsHandlerInOrderAndQuitEndsItsLoop) {
  std::vector<LPARAM> seen;
  std::promise<win::ThreadId> started;
  std::thread worker([&] {
    // The queue must exist before the thread's id is handed out, because the posts below may
    // arrive before the loop has started.
    win::ensure_message_queue();
    win::set_thread_message_handler([&](UINT message, WPARAM, LPARAM lparam) {
      if (message == message_item) seen.push_back(lparam);
    });
    started.set_value(win::current_thread_id());
    EXPECT_EQ(win::run_message_loop(), 3);
  });
  const win::ThreadId thread = started.get_future().get();
  for (LPARAM i = 0; i < 100; ++i) ASSERT_TRUE(win::post_thread_message(thread, message_item, 0, i));
  // The quit waits behind the 100 items, so all of them are handled first; its first parameter
  // becomes the loop's result, 3.
  ASSERT_TRUE(win::post_thread_message(thread, WM_QUIT, 3, 0));
  worker.join();
  // The list is read only after the join, when the worker can no longer write to it.
  ASSERT_EQ(seen.size(), 100u);
  for (LPARAM i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_FALSE(win::post_thread_message(thread, message_item, 0, 0));
}

}  // namespace
