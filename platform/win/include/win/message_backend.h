// The replaceable part of the message layer: how a thread's loop waits and is woken.
//
// The handle table, the per-thread queues (posted messages in order, pending sends,
// timers), modal-loop bookkeeping and dispatch are shared code (win/messages.h). A backend
// only supplies, per thread, a LoopDriver that
//   - wake(): called from any thread when the owning thread has new work (a posted or sent
//     message, a changed timer, a loop asked to end). It must make the owning thread call
//     pump_messages() soon, also while that thread sits in a nested run().
//   - run(frame): called on the owning thread for every loop, nested ones included. It keeps
//     calling pump_messages() after each wake() and when the delay pump_messages() returned
//     has passed, and returns as soon as loop_ended(frame) is true after a pump or a wake.
// wake() is called with the layer's queue lock held: it must only signal, never call back
// into the message layer. A driver is destroyed on its own thread when that thread ends.
// The plain backend waits on a condition variable; the window library's backend runs a
// QEventLoop per frame, turns wake() into a posted Qt event and arms a single-shot QTimer
// with the returned delay.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

namespace win {

// One running loop of a thread; owned by the shared code.
class LoopFrame;
bool loop_ended(const LoopFrame& frame);

class LoopDriver {
 public:
  virtual ~LoopDriver() = default;
  virtual void wake() = 0;
  virtual void run(const LoopFrame& frame) = 0;
};

class LoopBackend {
 public:
  virtual ~LoopBackend() = default;
  // Called on the thread the driver will serve, when that thread first runs a loop.
  virtual std::unique_ptr<LoopDriver> make_driver() = 0;
};

// Installs the backend for threads that have not run a loop yet. The GUI programs install
// theirs first thing in main(); without one, or after installing nullptr, the plain
// backend serves.
void install_loop_backend(std::shared_ptr<LoopBackend> backend);

// Gives the calling thread its driver now, for a thread whose loop also runs outside
// run_message_loop() and run_modal_loop() (the GUI thread's Qt event loop): posts, sends and
// timers then wake it from the start, not only once it first runs one of ours.
void attach_loop_driver();
// The plain backend's driver, for a backend that serves some threads (the GUI thread) itself.
std::unique_ptr<LoopDriver> make_plain_loop_driver();

// Handles the calling thread's pending work: sent messages, then the messages posted before
// the call, then due timers; it stops early when the innermost loop has ended. Returns the
// time until the next timer is due, or nothing when the thread has no timers.
std::optional<std::chrono::milliseconds> pump_messages();

}  // namespace win
