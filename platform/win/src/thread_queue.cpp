// One message queue per thread: thread messages, sent-message answers, and the close when the thread ends.
#include <map>

#include "message_core.h"

namespace win {
namespace {

// Each thread gets its message queue on first use; a thread-local holder owns it and a global
// registry keeps a weak reference, so other threads can find it by id. Posting looks the queue up,
// then checks the closed flag and appends under the queue's own lock. When the thread ends, the
// holder's destructor unregisters the queue, closes it and answers the senders still waiting with
// 0.
struct ThreadRegistry {
  std::mutex lock;
  std::map<ThreadId, std::weak_ptr<ThreadQueue>> queues;
};

// Never destroyed: threads may end after static destructors have started.
ThreadRegistry& registry() {
  static ThreadRegistry* instance = new ThreadRegistry;
  return *instance;
}

// A thread that ends takes its windows with it; whoever still waits on it is answered.
void close_thread_queue(const std::shared_ptr<ThreadQueue>& queue) {
  {
    std::lock_guard guard(registry().lock);
    registry().queues.erase(queue->thread_id);
  }
  // Done before the queue's lock is taken, so the window table's lock and a queue's lock are not
  // nested here.
  const auto windows = remove_windows_of(*queue);
  std::deque<SentMessage*> unanswered;
  std::unique_ptr<LoopDriver> driver;
  {
    std::lock_guard guard(queue->lock);
    // Senders and posters test closed and alive under this same lock, so nothing can join the
    // queue after it has been emptied, even from a thread that found it earlier.
    queue->closed = true;
    driver = std::move(queue->driver);  // destroyed here, on its own thread
    for (const auto& window : windows) window->alive = false;
    queue->posted.clear();
    queue->timers.clear();
    unanswered.swap(queue->sent);
  }
  // complete_send locks the sender's queue, so this waits until the closing queue's lock is
  // released; two queue locks are never held together here.
  for (SentMessage* record : unanswered) complete_send(record, 0);
}

struct ThreadQueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~ThreadQueueHolder() {
    if (queue) close_thread_queue(queue);
  }
};

thread_local ThreadQueueHolder this_thread_holder;

}  // namespace

ThreadQueue& this_thread_queue() { return *this_thread_queue_shared(); }

const std::shared_ptr<ThreadQueue>& this_thread_queue_shared() {
  if (!this_thread_holder.queue) {
    auto queue = std::make_shared<ThreadQueue>(current_thread_id());
    {
      std::lock_guard guard(registry().lock);
      registry().queues[queue->thread_id] = queue;
    }
    this_thread_holder.queue = std::move(queue);
  }
  return this_thread_holder.queue;
}

// Null when the thread has no queue yet; unlike this_thread_queue it does not create one.
ThreadQueue* this_thread_queue_if_any() { return this_thread_holder.queue.get(); }

std::shared_ptr<ThreadQueue> find_thread_queue(ThreadId thread) {
  std::lock_guard guard(registry().lock);
  const auto found = registry().queues.find(thread);
  return found == registry().queues.end() ? nullptr : found->second.lock();
}

// Call with queue.lock held: closing the queue moves the driver away under that lock.
void notify_work(ThreadQueue& queue) {
  queue.sends_changed.notify_all();
  if (queue.driver) queue.driver->wake();
}

// The record lives on the sender's stack and may vanish as soon as the sender sees done, so it
// must not be touched once the lock is released.
void complete_send(SentMessage* record, LRESULT result) {
  ThreadQueue& sender = *record->sender;
  std::lock_guard guard(sender.lock);
  record->result = result;
  record->done = true;
  sender.sends_changed.notify_all();
}

// Call without any queue lock held, because the procedure may post or send messages itself. A
// window that is no longer alive answers 0.
void dispatch_sent(SentMessage* record) {
  const Window& window = *record->window;
  const LRESULT result =
      window.alive ? window.procedure(window.handle, record->message, record->wparam, record->lparam) : 0;
  complete_send(record, result);
}

void ensure_message_queue() { this_thread_queue(); }

bool post_thread_message(ThreadId thread, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto queue = find_thread_queue(thread);
  if (!queue) return false;
  std::lock_guard guard(queue->lock);
  if (queue->closed) return false;
  queue->posted.push_back({nullptr, message, wparam, lparam});
  notify_work(*queue);
  return true;
}

void set_thread_message_handler(ThreadMessageHandler handler) {
  this_thread_queue().thread_message_handler = std::move(handler);
}

void post_quit_message(int exit_code) {
  ThreadQueue& queue = this_thread_queue();
  std::lock_guard guard(queue.lock);
  queue.posted.push_back({nullptr, WM_QUIT, static_cast<WPARAM>(exit_code), 0});
  notify_work(queue);
}

}  // namespace win
