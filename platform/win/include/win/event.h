// Events in place of the kernel's event objects: manual or automatic reset, timed waits,
// and a wait for any of several events.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace win {

inline constexpr std::uint32_t wait_forever = 0xFFFFFFFFu;
// wait_any's result when the time ran out.
inline constexpr int wait_timeout = -1;

class Event {
 public:
  enum class Reset {
    manual,
    automatic
  };

  explicit Event(Reset reset = Reset::automatic, bool signalled = false);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // An automatic event wakes exactly one waiter and is unsignalled again; a manual event
  // wakes every waiter and stays signalled until reset().
  void set();
  void reset();
  // True when the event was signalled within timeout_ms (wait_forever waits without limit).
  bool wait(std::uint32_t timeout_ms = wait_forever);
  bool is_set() const;

  // Index of the first signalled event (an automatic one is consumed), or wait_timeout.
  static int wait_any(std::span<Event* const> events, std::uint32_t timeout_ms = wait_forever);
  static int wait_any(std::initializer_list<Event*> events, std::uint32_t timeout_ms = wait_forever);

 private:
  const Reset reset_;
  bool signalled_;
  std::vector<struct EventWaiter*> waiters_;  // threads blocked on this event, oldest first
};

}  // namespace win
