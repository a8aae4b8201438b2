// A thread's message and modal loops on the installed backend: dispatch, due timers, quit and the key filter.
#include "message_core.h"
#include "plain_loop_backend.h"

#include <algorithm>

namespace win {
namespace {

std::mutex backend_lock;
std::shared_ptr<LoopBackend> installed_backend;

bool is_key_message(UINT message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

bool innermost_loop_ended(const ThreadQueue& queue) { return !queue.frames.empty() && queue.frames.back()->ended; }

// A quit ends every loop of the thread; the outermost reports the exit code.
void end_all_loops(ThreadQueue& queue, int exit_code) {
  std::lock_guard guard(queue.lock);
  if (queue.frames.empty()) queue.pending_quit = exit_code;
  for (LoopFrame* frame : queue.frames) {
    if (frame->ended) continue;
    frame->quit_code = exit_code;
    frame->quit = true;
    frame->ended = true;
  }
}

void dispatch_posted(ThreadQueue& queue, const PostedMessage& posted) {
  if (posted.window == nullptr) {
    if (posted.message == WM_QUIT) {
      end_all_loops(queue, static_cast<int>(posted.wparam));
    } else if (queue.thread_message_handler) {
      queue.thread_message_handler(posted.message, posted.wparam, posted.lparam);
    }
    return;
  }
  const auto window = find_window(posted.window);
  if (!window || window->owner.get() != &queue || !window->alive) return;
  if (is_key_message(posted.message) && filter_keyboard(posted.message, posted.wparam, posted.lparam)) return;
  window->procedure(posted.window, posted.message, posted.wparam, posted.lparam);
}

// Each due timer fires once per pump; its next due time is set before its handler runs, so
// a handler that kills or restarts it has the last word.
void fire_due_timers(ThreadQueue& queue) {
  const auto now = std::chrono::steady_clock::now();
  for (;;) {
    HWND window = nullptr;
    UINT_PTR id = 0;
    {
      std::lock_guard guard(queue.lock);
      const auto due =
          std::find_if(queue.timers.begin(), queue.timers.end(), [&](const Timer& timer) { return timer.due <= now; });
      if (due == queue.timers.end()) return;
      due->due = now + due->period;
      window = due->window;
      id = due->id;
    }
    if (innermost_loop_ended(queue)) return;
    const auto target = find_window(window);
    if (target && target->alive) target->procedure(window, WM_TIMER, id, 0);
  }
}

std::optional<std::chrono::milliseconds> next_timer_delay(ThreadQueue& queue) {
  std::lock_guard guard(queue.lock);
  if (queue.timers.empty()) return std::nullopt;
  auto next = queue.timers.front().due;
  for (const Timer& timer : queue.timers) next = std::min(next, timer.due);
  const auto delay = std::chrono::ceil<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
  return std::max(delay, std::chrono::milliseconds(0));
}

void ensure_driver(ThreadQueue& queue) {
  if (queue.driver) return;
  auto driver = current_loop_backend()->make_driver();
  std::lock_guard guard(queue.lock);
  queue.driver = std::move(driver);
}

void run_loop(ThreadQueue& queue, LoopFrame& frame) {
  ensure_driver(queue);
  {
    std::lock_guard guard(queue.lock);
    // While a quit unwinds the loops it ended, a loop that a handler begins on the way out (another
    // question, say) ends at once too, or the program could not end.
    const auto quitting =
        std::find_if(queue.frames.begin(), queue.frames.end(), [](const LoopFrame* outer) { return outer->quit; });
    if (quitting != queue.frames.end()) {
      frame.quit_code = (*quitting)->quit_code;
      frame.quit = true;
      frame.ended = true;
    }
    queue.frames.push_back(&frame);
    if (queue.pending_quit) {
      frame.quit_code = *std::exchange(queue.pending_quit, std::nullopt);
      frame.ended = true;
    }
  }
  if (!frame.ended) queue.driver->run(frame);
  std::lock_guard guard(queue.lock);
  std::erase(queue.frames, &frame);
  // The loop around this one picks up whatever is still queued.
  if (!queue.posted.empty() || !queue.sent.empty()) notify_work(queue);
}

}  // namespace

bool loop_ended(const LoopFrame& frame) { return frame.ended; }

void install_loop_backend(std::shared_ptr<LoopBackend> backend) {
  std::lock_guard guard(backend_lock);
  installed_backend = std::move(backend);
}

std::shared_ptr<LoopBackend> current_loop_backend() {
  std::lock_guard guard(backend_lock);
  if (!installed_backend) installed_backend = std::make_shared<PlainLoopBackend>();
  return installed_backend;
}

void attach_loop_driver() {
  ThreadQueue& queue = this_thread_queue();
  ensure_driver(queue);
  // Work queued before the driver existed woke nobody.
  std::lock_guard guard(queue.lock);
  if (!queue.posted.empty() || !queue.sent.empty() || !queue.timers.empty()) notify_work(queue);
}

std::unique_ptr<LoopDriver> make_plain_loop_driver() { return std::make_unique<PlainLoopDriver>(); }

std::optional<std::chrono::milliseconds> pump_messages() {
  ThreadQueue& queue = this_thread_queue();
  // Only what was posted before this call: a steady stream of posts cannot starve timers.
  std::size_t posted_budget = 0;
  {
    std::lock_guard guard(queue.lock);
    posted_budget = queue.posted.size();
  }
  while (!innermost_loop_ended(queue)) {
    std::unique_lock lock(queue.lock);
    if (!queue.sent.empty()) {
      SentMessage* record = queue.sent.front();
      queue.sent.pop_front();
      lock.unlock();
      dispatch_sent(record);
    } else if (posted_budget > 0 && !queue.posted.empty()) {
      --posted_budget;
      const PostedMessage posted = queue.posted.front();
      queue.posted.pop_front();
      lock.unlock();
      dispatch_posted(queue, posted);
    } else {
      break;
    }
  }
  if (!innermost_loop_ended(queue)) fire_due_timers(queue);
  return next_timer_delay(queue);
}

int run_message_loop() {
  LoopFrame frame;
  run_loop(this_thread_queue(), frame);
  return frame.quit_code;
}

int run_modal_loop(HWND window) {
  const auto target = find_window(window);
  ThreadQueue& queue = this_thread_queue();
  if (!target || target->owner.get() != &queue) return modal_ended_without_result;
  LoopFrame frame;
  frame.modal_window = window;
  run_loop(queue, frame);
  std::lock_guard guard(queue.lock);
  return frame.result;
}

bool end_modal_loop(HWND window, int result) {
  const auto target = find_window(window);
  if (!target) return false;
  ThreadQueue& owner = *target->owner;
  std::lock_guard guard(owner.lock);
  for (auto frame = owner.frames.rbegin(); frame != owner.frames.rend(); ++frame) {
    if ((*frame)->modal_window != window || (*frame)->ended) continue;
    (*frame)->result = result;
    (*frame)->ended = true;
    notify_work(owner);
    return true;
  }
  return false;
}

std::vector<HWND> running_modal_windows() {
  std::vector<HWND> windows;
  ThreadQueue* queue = this_thread_queue_if_any();
  if (queue == nullptr) return windows;
  std::lock_guard guard(queue->lock);
  for (auto frame = queue->frames.rbegin(); frame != queue->frames.rend(); ++frame) {
    if ((*frame)->modal_window != nullptr && !(*frame)->ended) windows.push_back((*frame)->modal_window);
  }
  return windows;
}

KeyboardFilterId install_keyboard_filter(KeyboardFilter filter) {
  static std::atomic<KeyboardFilterId> last_id{0};
  const KeyboardFilterId id = ++last_id;
  this_thread_queue().keyboard_filters.emplace_back(id, std::move(filter));
  return id;
}

bool remove_keyboard_filter(KeyboardFilterId id) {
  ThreadQueue* queue = this_thread_queue_if_any();
  if (queue == nullptr) return false;
  return std::erase_if(queue->keyboard_filters, [&](const auto& entry) { return entry.first == id; }) > 0;
}

bool filter_keyboard(UINT message, WPARAM key, LPARAM flags) {
  ThreadQueue* queue = this_thread_queue_if_any();
  if (queue == nullptr) return false;
  // A copy: a filter may remove itself (the hook is taken down around modal dialogs).
  const auto filters = queue->keyboard_filters;
  for (auto entry = filters.rbegin(); entry != filters.rend(); ++entry) {
    if (entry->second(message, key, flags)) return true;
  }
  return false;
}

}  // namespace win
