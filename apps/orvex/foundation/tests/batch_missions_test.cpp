// The batch pool: dealing items into shares, messages to the dialog, refusals and failures.
#include "batch_missions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <win/messages.h>

namespace {

using Items = std::vector<void*>;

// Turns a small number into a pointer that is only compared and never dereferenced. Numbering from
// 1 keeps null out of the lists.
void* item(std::uintptr_t value) { return reinterpret_cast<void*>(value); }

Items items_upto(std::uintptr_t count) {
  Items items;
  for (std::uintptr_t i = 0; i < count; ++i) items.push_back(item(i + 1));
  return items;
}

TEST(BatchMissions, DealsItemsRoundRobin) {
  struct Case {
    std::uintptr_t items;
    std::uint8_t shares;
    std::vector<Items> expected;
  };
  // Item i, counted from 0, goes to share i modulo the share count, so 7 items in 3 shares make
  // groups of 3, 2 and 2. Two items in 3 shares give two shares, not an empty third, and zero
  // shares give none.
  const Case cases[] = {
      {7, 3, {{item(1), item(4), item(7)}, {item(2), item(5)}, {item(3), item(6)}}},
      {2, 3, {{item(1)}, {item(2)}}},
      {1, 1, {{item(1)}}},
      {3, 1, {{item(1), item(2), item(3)}}},
      {0, 3, {}},
      {4, 0, {}},
  };
  for (const auto& c : cases) {
    // The cast prints the share count as a number; a std::uint8_t would be streamed as a
    // character.
    EXPECT_EQ(DealBatchItems(items_upto(c.items), c.shares), c.expected) << c.items << " items in " << int(c.shares);
  }
}

// A dialog stand-in that follows the pool's rule: marks shares, closes after the last.
struct Dialog {
  // Filled by CreateBatchMissions and marked by the window's message handler as shares finish.
  BatchMissionList missions;
  std::vector<WPARAM> processed;
  int done_messages = 0;
  int failures = 0;
  bool closed = false;
  HWND window = nullptr;

  Dialog() {
    // The handler captures this, so the dialog must stay at its address until the destructor has
    // destroyed the window.
    window = win::create_window([this](HWND, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
      if (message == kBatchItemMessage) processed.push_back(wparam);
      if (message == kBatchDoneMessage) {
        ++done_messages;
        if (lparam == kBatchPoolFailed) ++failures;
        // The message carries the index of the finished share in wparam. Marking returns true once
        // no share is left open, and only then is the close posted, which ends the message loop
        // through the quit message.
        if (MarkBatchMissionFinished(missions, wparam)) win::post_message(window, WM_CLOSE, 1, 0);
      }
      if (message == WM_CLOSE) {
        closed = true;
        win::post_quit_message(0);
      }
      return 0;
    });
  }
  ~Dialog() { win::destroy_window(window); }
};

TEST(BatchMissions, RunsEveryItemAndClosesAfterTheLastShare) {
  Dialog dialog;
  std::mutex lock;
  std::vector<std::uintptr_t> seen;
  std::vector<int*> values;
  std::vector<int> storage(7);
  for (auto& value : storage) values.push_back(&value);
  // Value i belongs to share i % 3, so share 0 sleeps 90 ms for each of its three items, share 1
  // 60 ms and share 2 30 ms for each of two. Closing on the first done message would therefore
  // leave items undone.
  ASSERT_EQ(CreateBatchMissions<int>(dialog.missions, values, 3, dialog.window, kBatchItemMessage, kBatchDoneMessage,
                                     [&](int* value) {
                                       // Later shares finish first: the dialog must wait for all.
                                       std::this_thread::sleep_for(
                                           std::chrono::milliseconds(30 * (3 - (value - storage.data()) % 3)));
                                       // The shares run at the same time and all append to this
                                       // one vector.
                                       std::lock_guard guard(lock);
                                       *value = 1;
                                       seen.push_back(value - storage.data());
                                     }),
            0);
  EXPECT_EQ(dialog.missions.size(), 3u);
  win::run_message_loop();
  EXPECT_TRUE(dialog.closed);
  EXPECT_EQ(dialog.done_messages, 3);
  EXPECT_EQ(dialog.processed.size(), 7u);
  EXPECT_EQ(storage, std::vector<int>(7, 1));
  for (const auto& mission : dialog.missions) EXPECT_EQ(mission->finished, 1);
}

TEST(BatchMissions, RefusesASecondRunAndAnEmptyList) {
  Dialog dialog;
  int calls = 0;
  std::vector<int*> none;
  // An empty list is refused with 1 and leaves no share behind, so no done message should be
  // waited for.
  EXPECT_EQ(CreateBatchMissions<int>(dialog.missions, none, 3, dialog.window, kBatchItemMessage, kBatchDoneMessage,
                                     [&](int*) { ++calls; }),
            1);
  EXPECT_TRUE(dialog.missions.empty());

  int value = 0;
  std::vector<int*> one{&value};
  ASSERT_EQ(CreateBatchMissions<int>(dialog.missions, one, 1, dialog.window, kBatchItemMessage, kBatchDoneMessage,
                                     [&](int*) { ++calls; }),
            0);
  // The message loop has not started, so the first run's done message is still unhandled and its
  // share is still in the list. The second call must be refused without touching it.
  EXPECT_EQ(CreateBatchMissions<int>(dialog.missions, one, 1, dialog.window, kBatchItemMessage, kBatchDoneMessage,
                                     [&](int*) { ++calls; }),
            1);
  win::run_message_loop();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(dialog.done_messages, 1);
  EXPECT_EQ(dialog.missions.size(), 1u);
}

TEST(BatchMissions, ThrowingCallbackStillReportsItsItems) {
  Dialog dialog;
  std::vector<int> storage(3);
  std::vector<int*> values{&storage[0], &storage[1], &storage[2]};
  // A single share takes the items in order, so the throw hits the middle one and the third shows
  // that the share carries on. The failed item still sends its message but keeps its 0.
  ASSERT_EQ(CreateBatchMissions<int>(dialog.missions, values, 1, dialog.window, kBatchItemMessage, kBatchDoneMessage,
                                     [&](int* value) {
                                       if (value == &storage[1]) throw std::runtime_error("page unreadable");
                                       *value = 1;
                                     }),
            0);
  win::run_message_loop();
  EXPECT_EQ(dialog.processed.size(), 3u);
  EXPECT_EQ(storage, (std::vector<int>{1, 0, 1}));
  EXPECT_TRUE(dialog.closed);
}

TEST(BatchMissions, NullShareQueuesNothing) { EXPECT_EQ(CPublicData::QueueBatchChunk(nullptr), 1); }

TEST(BatchMissions, EmptyShareListCountsAsFinished) {
  BatchMissionList none;
  // Index 0 names no share in an empty list, so it must not be used for access.
  EXPECT_TRUE(MarkBatchMissionFinished(none, 0));
}

}  // namespace
