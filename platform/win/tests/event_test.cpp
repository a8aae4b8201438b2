// Events: one waiter woken per automatic set, every waiter by a manual one, and waits on several events.
#include <win/event.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using win::Event;

TEST(Event, AutomaticResetWakesOneWaiterPerSet) {
  Event event(Event::Reset::automatic);
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      if (event.wait(5000)) ++woken;
    });
  }
  // Each set() releases exactly one of the blocked threads, never two and never none.
  for (int expected = 1; expected <= 3; ++expected) {
    event.set();
    while (woken.load() < expected) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(woken.load(), expected);
  }
  for (auto& waiter : waiters) waiter.join();
  EXPECT_FALSE(event.is_set());
}

TEST(Event, ManualResetReleasesEveryWaiterUntilReset) {
  Event event(Event::Reset::manual);
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      if (event.wait(5000)) ++woken;
    });
  }
  event.set();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(woken.load(), 4);
  EXPECT_TRUE(event.wait(0));
  event.reset();
  EXPECT_FALSE(event.wait(10));
}

TEST(Event, SetBeforeWaitIsKeptAndConsumedOnce) {
  Event automatic(Event::Reset::automatic, true);
  EXPECT_TRUE(automatic.wait(0));
  EXPECT_FALSE(automatic.wait(0));
  automatic.set();
  automatic.set();  // a second set of a signalled event does not count twice
  EXPECT_TRUE(automatic.wait(0));
  EXPECT_FALSE(automatic.wait(0));
}

TEST(Event, TimedWaitTimesOut) {
  Event event;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(event.wait(30));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST(EventWaitAny, ReturnsTheFirstSignalledIndexAndConsumesOnlyThatOne) {
  Event stop(Event::Reset::manual);
  Event work(Event::Reset::automatic);
  EXPECT_EQ(Event::wait_any({&stop, &work}, 0), win::wait_timeout);

  work.set();
  EXPECT_EQ(Event::wait_any({&stop, &work}, 0), 1);
  EXPECT_FALSE(work.is_set());

  stop.set();
  work.set();
  EXPECT_EQ(Event::wait_any({&stop, &work}, 0), 0);  // the lower index wins
  EXPECT_TRUE(work.is_set());                        // and the other is left alone
  EXPECT_TRUE(stop.is_set());
}

TEST(EventWaitAny, WakesWhenAnotherThreadSetsAnyOfThem) {
  Event first;
  Event second;
  int index = -2;
  std::thread waiter([&] { index = Event::wait_any({&first, &second}, win::wait_forever); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  second.set();
  waiter.join();
  EXPECT_EQ(index, 1);
  // The automatic event was handed to the waiter, not left signalled as well.
  EXPECT_FALSE(second.is_set());
  EXPECT_FALSE(first.is_set());
}

}  // namespace
