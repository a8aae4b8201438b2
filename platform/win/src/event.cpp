// Manual and automatic events under one lock, so a wait on several of them sees them all at once.
#include <win/event.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace win {
namespace {

// One lock for the state of all events: a wait for any of several events must see them
// all consistently, and event traffic is light next to the packet and message queues.
std::mutex& events_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

// A thread blocked in wait_any; registered with every event it waits for.
struct EventWaiter {
  std::span<Event* const> events;
  std::condition_variable wakeup;
  int handed_index = wait_timeout;  // an automatic event that chose this waiter
};

Event::Event(Reset reset, bool signalled) : reset_(reset), signalled_(signalled) {}

Event::~Event() = default;

void Event::set() {
  std::lock_guard guard(events_lock());
  if (reset_ == Reset::manual) {
    signalled_ = true;
    for (EventWaiter* waiter : waiters_) waiter->wakeup.notify_one();
    return;
  }
  // An automatic event goes straight to the longest waiter that has nothing yet, so
  // exactly one thread wakes for each set().
  for (EventWaiter* waiter : waiters_) {
    if (waiter->handed_index != wait_timeout) continue;
    const auto position = std::find(waiter->events.begin(), waiter->events.end(), this);
    waiter->handed_index = static_cast<int>(position - waiter->events.begin());
    waiter->wakeup.notify_one();
    return;
  }
  signalled_ = true;
}

void Event::reset() {
  std::lock_guard guard(events_lock());
  signalled_ = false;
}

bool Event::is_set() const {
  std::lock_guard guard(events_lock());
  return signalled_;
}

bool Event::wait(std::uint32_t timeout_ms) {
  Event* const self = this;
  return wait_any(std::span<Event* const>(&self, 1), timeout_ms) == 0;
}

int Event::wait_any(std::initializer_list<Event*> events, std::uint32_t timeout_ms) {
  return wait_any(std::span<Event* const>(events.begin(), events.size()), timeout_ms);
}

int Event::wait_any(std::span<Event* const> events, std::uint32_t timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  const auto take_signalled = [&]() -> int {
    for (std::size_t i = 0; i < events.size(); ++i) {
      Event* event = events[i];
      if (!event->signalled_) continue;
      if (event->reset_ == Reset::automatic) event->signalled_ = false;
      return static_cast<int>(i);
    }
    return wait_timeout;
  };

  std::unique_lock lock(events_lock());
  if (const int index = take_signalled(); index != wait_timeout || timeout_ms == 0) return index;

  EventWaiter waiter;
  waiter.events = events;
  for (Event* event : events) event->waiters_.push_back(&waiter);
  int result = wait_timeout;
  for (;;) {
    if (waiter.handed_index != wait_timeout) {
      result = waiter.handed_index;
      break;
    }
    if (result = take_signalled(); result != wait_timeout) break;
    if (timeout_ms == wait_forever) {
      waiter.wakeup.wait(lock);
    } else if (waiter.wakeup.wait_until(lock, deadline) == std::cv_status::timeout) {
      result = waiter.handed_index;  // a set() may still have chosen us at the last moment
      break;
    }
  }
  for (Event* event : events) std::erase(event->waiters_, &waiter);
  return result;
}

}  // namespace win
