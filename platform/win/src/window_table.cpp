// The table of live windows: handles, posting and sending to them, destroying them, and their timers.
#include <algorithm>
#include <shared_mutex>
#include <unordered_map>

#include "message_core.h"

namespace win {
namespace {

// Windows live in one global table that maps ids to shared objects, and each window refers to the
// queue of the thread that created it. Operations look the window up under the table's lock,
// release it, then lock the owner's queue and check again that window and queue are still usable.
// Posting appends to that queue, while sending from another thread parks a record there and waits
// for its answer. Destroying a window removes it from the table first and then clears what its
// queue still holds for it.
struct WindowTable {
  std::shared_mutex lock;
  std::unordered_map<std::uintptr_t, std::shared_ptr<Window>> windows;
  std::uint32_t last_id = 0;
};

// Never destroyed: threads may end after static destructors have started.
WindowTable& table() {
  static WindowTable* instance = new WindowTable;
  return *instance;
}

std::uintptr_t key_of(HWND handle) { return reinterpret_cast<std::uintptr_t>(handle); }

}  // namespace

// The shared pointer keeps the window object valid after the lock is released, even if another
// thread removes it from the table meanwhile.
std::shared_ptr<Window> find_window(HWND handle) {
  std::shared_lock guard(table().lock);
  const auto found = table().windows.find(key_of(handle));
  return found == table().windows.end() ? nullptr : found->second;
}

HWND add_window(WindowProcedure procedure, std::shared_ptr<ThreadQueue> owner) {
  std::unique_lock guard(table().lock);
  auto& windows = table().windows;
  // Ids only grow, so a stale handle kept somewhere cannot reach a newer window until the
  // 32-bit space wraps; 0 is never a handle.
  std::uint32_t id = table().last_id;
  // After FFFFFFFF the increment wraps to 0, which is skipped, and 1 is tried next; ids still in
  // use are passed over too.
  do {
    ++id;
  } while (id == 0 || windows.contains(id));
  table().last_id = id;
  const auto handle = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id));
  auto window = std::make_shared<Window>();
  window->handle = handle;
  window->procedure = std::move(procedure);
  window->owner = std::move(owner);
  windows.emplace(id, std::move(window));
  return handle;
}

void remove_window(HWND handle) {
  std::unique_lock guard(table().lock);
  table().windows.erase(key_of(handle));
}

// Returns the removed windows so that the caller can mark them dead under the queue's lock, after
// the table's lock is gone.
std::vector<std::shared_ptr<Window>> remove_windows_of(const ThreadQueue& owner) {
  std::vector<std::shared_ptr<Window>> removed;
  std::unique_lock guard(table().lock);
  std::erase_if(table().windows, [&](const auto& entry) {
    if (entry.second->owner.get() != &owner) return false;
    removed.push_back(entry.second);
    return true;
  });
  return removed;
}

HWND create_window(WindowProcedure procedure) { return add_window(std::move(procedure), this_thread_queue_shared()); }

bool is_window(HWND window) { return find_window(window) != nullptr; }

ThreadId window_thread_id(HWND window) {
  const auto found = find_window(window);
  return found ? found->owner->thread_id : 0;
}

bool post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto target = find_window(window);
  if (!target) return false;
  ThreadQueue& owner = *target->owner;
  std::lock_guard guard(owner.lock);
  // The window may have been destroyed or its thread ended between the lookup and the lock, so
  // both flags are tested here.
  if (!target->alive || owner.closed) return false;
  owner.posted.push_back({window, message, wparam, lparam});
  notify_work(owner);
  return true;
}

// Within the owning thread the procedure is called directly, ahead of messages already posted.
// From another thread the call blocks until the owner answers; a window that is missing or dead
// gives 0.
LRESULT send_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto target = find_window(window);
  if (!target) return 0;
  ThreadQueue& owner = *target->owner;
  if (&owner == this_thread_queue_if_any()) return target->procedure(window, message, wparam, lparam);

  ThreadQueue& self = this_thread_queue();
  // The queue receives a pointer to this local record, so after queuing it the function must not
  // return before done is set. The record also keeps the window, and through it the owner's queue,
  // alive.
  SentMessage record{std::move(target), message, wparam, lparam, &self};
  {
    std::lock_guard guard(owner.lock);
    if (!record.window->alive || owner.closed) return 0;
    owner.sent.push_back(&record);
    notify_work(owner);
  }
  // done is written under this lock, so testing it while holding the lock cannot miss the wake-up.
  std::unique_lock lock(self.lock);
  while (!record.done) {
    // Sends to this thread's own windows are answered while it waits.
    if (!self.sent.empty()) {
      SentMessage* incoming = self.sent.front();
      self.sent.pop_front();
      // The procedure may send or post to this same queue, so it must run unlocked. Without this
      // branch two threads sending to each other would both wait forever.
      lock.unlock();
      dispatch_sent(incoming);
      lock.lock();
      continue;
    }
    self.sends_changed.wait(lock);
  }
  return record.result;
}

bool destroy_window(HWND window) {
  const auto target = find_window(window);
  // Only the owning thread may destroy a window, and the flag turns away a second call made from
  // inside the WM_DESTROY handler.
  if (!target || target->owner.get() != this_thread_queue_if_any() || target->destroying) return false;
  target->destroying = true;
  // The window is still in the table and alive at this point, so the handler can use its handle;
  // whatever it posts to the window is dropped below.
  target->procedure(window, WM_DESTROY, 0, 0);
  remove_window(window);

  ThreadQueue& owner = *target->owner;
  std::vector<SentMessage*> unanswered;
  {
    std::lock_guard guard(owner.lock);
    // Clearing alive and purging happen under one lock, so no thread can add a message or timer
    // for this window afterwards.
    target->alive = false;
    std::erase_if(owner.posted, [&](const PostedMessage& posted) { return posted.window == window; });
    std::erase_if(owner.timers, [&](const Timer& timer) { return timer.window == window; });
    std::erase_if(owner.sent, [&](SentMessage* record) {
      if (record->window != target) return false;
      unanswered.push_back(record);
      return true;
    });
    // Loops that are modal for this window are marked as ended, then woken by the notification.
    for (LoopFrame* frame : owner.frames) {
      if (frame->modal_window == window) frame->ended = true;
    }
    notify_work(owner);
  }
  // Answered after the lock is released, since each answer locks the sender's queue.
  for (SentMessage* record : unanswered) complete_send(record, 0);
  return true;
}

UINT_PTR set_timer(HWND window, UINT_PTR id, UINT elapse_ms) {
  // The system's timers were written for a 10 ms floor; shorter periods only spin.
  constexpr UINT shortest_period_ms = 10;
  const auto target = find_window(window);
  if (!target) return 0;
  // A request for 0 or 5 ms becomes 10 ms; 50 ms stays as it is.
  const std::chrono::milliseconds period(std::max(elapse_ms, shortest_period_ms));
  const auto due = std::chrono::steady_clock::now() + period;
  ThreadQueue& owner = *target->owner;
  std::lock_guard guard(owner.lock);
  if (!target->alive || owner.closed) return 0;
  const auto existing = std::find_if(owner.timers.begin(), owner.timers.end(),
                                     [&](const Timer& timer) { return timer.window == window && timer.id == id; });
  // Setting an id again restarts that timer with the new period instead of adding a second one.
  if (existing != owner.timers.end()) {
    existing->period = period;
    existing->due = due;
  } else {
    owner.timers.push_back({window, id, period, due});
  }
  notify_work(owner);
  return id;
}

// Returns true only if a timer was removed; a due message already posted is not touched.
bool kill_timer(HWND window, UINT_PTR id) {
  const auto target = find_window(window);
  if (!target) return false;
  ThreadQueue& owner = *target->owner;
  std::lock_guard guard(owner.lock);
  return std::erase_if(owner.timers, [&](const Timer& timer) { return timer.window == window && timer.id == id; }) > 0;
}

}  // namespace win
