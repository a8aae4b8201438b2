// Shared state of the message layer: the window table and one queue per thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <win/message_backend.h>
#include <win/messages.h>
#include <win/native_surface.h>

namespace win {

struct ThreadQueue;

struct Window {
  HWND handle;
  WindowProcedure procedure;
  std::shared_ptr<ThreadQueue> owner;
  bool alive = true;        // guarded by owner->lock; written only on the owning thread
  bool destroying = false;  // owning thread only: WM_DESTROY is being handled
  // Filled by the window's maker (win/native_surface.h); read from any thread.
  std::mutex surface_lock;
  std::shared_ptr<const NativeSurface> surface;
};

struct PostedMessage {
  HWND window;  // nullptr for a thread message
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

// A send waiting for the window's thread; lives on the sender's stack until done.
struct SentMessage {
  std::shared_ptr<Window> window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  ThreadQueue* sender;
  LRESULT result = 0;
  bool done = false;  // guarded by sender->lock
};

struct Timer {
  HWND window;
  UINT_PTR id;
  std::chrono::milliseconds period;
  std::chrono::steady_clock::time_point due;
};

}  // namespace win

class win::LoopFrame {
 public:
  std::atomic<bool> ended{false};
  HWND modal_window = nullptr;              // the window a modal loop runs for
  int result = modal_ended_without_result;  // guarded by the queue's lock
  int quit_code = 0;                        // guarded by the queue's lock
  bool quit = false;                        // ended by a quit; guarded by the queue's lock
};

namespace win {

struct ThreadQueue {
  explicit ThreadQueue(ThreadId id) : thread_id(id) {}

  const ThreadId thread_id;
  std::mutex lock;
  // A send arrived for this thread, or a send this thread waits on was answered.
  std::condition_variable sends_changed;
  std::deque<PostedMessage> posted;
  std::deque<SentMessage*> sent;
  std::vector<Timer> timers;
  std::vector<LoopFrame*> frames;      // innermost last; changed only by the owning thread
  std::unique_ptr<LoopDriver> driver;  // made when the thread first runs a loop
  bool closed = false;                 // the thread has ended
  // A quit that came while no loop ran ends the next loop at once.
  std::optional<int> pending_quit;  // owning thread only

  // Used by the owning thread alone.
  ThreadMessageHandler thread_message_handler;
  std::vector<std::pair<KeyboardFilterId, KeyboardFilter>> keyboard_filters;
};

// The calling thread's queue, made on first use and closed when the thread ends.
ThreadQueue& this_thread_queue();
const std::shared_ptr<ThreadQueue>& this_thread_queue_shared();
// The calling thread's queue if it has one.
ThreadQueue* this_thread_queue_if_any();
std::shared_ptr<ThreadQueue> find_thread_queue(ThreadId thread);

std::shared_ptr<Window> find_window(HWND handle);
HWND add_window(WindowProcedure procedure, std::shared_ptr<ThreadQueue> owner);
void remove_window(HWND handle);
// Removes every window of a thread that ended; returns them.
std::vector<std::shared_ptr<Window>> remove_windows_of(const ThreadQueue& owner);

// Called with queue.lock held: tells the owning thread there is work.
void notify_work(ThreadQueue& queue);
// Answers a send and wakes its sender; the record must not be touched afterwards.
void complete_send(SentMessage* record, LRESULT result);
// Runs a send on the owning thread and answers it.
void dispatch_sent(SentMessage* record);

std::shared_ptr<LoopBackend> current_loop_backend();

}  // namespace win
