// Window handles and window messages: the message layer the system's windows, workers and
// libraries talk through.
//
// A window handle is an id in one process-wide table. A window belongs to the thread that
// created it; its procedure runs only on that thread, from the thread's message loop
// (posted messages, timers) or directly (a send from the same thread). Posting works from
// any thread and keeps the order of the messages posted to a window. Ids of destroyed
// windows are not handed out again until the 32-bit id space wraps.
//
// How a thread's loop waits and is woken belongs to a backend (win/message_backend.h):
// the plain one here for console programs and tests, the Qt one of the window library in
// the GUI programs. Everything in this header works the same over both.
#pragma once

#include <functional>
#include <vector>

#include <win/thread.h>
#include <win/types.h>

namespace win {

using WindowProcedure = std::function<LRESULT(HWND window, UINT message, WPARAM wparam, LPARAM lparam)>;

// Makes a window owned by the calling thread. The handle stays valid until destroy_window().
HWND create_window(WindowProcedure procedure);
// On the owning thread only (false elsewhere): sends WM_DESTROY to the procedure, then
// frees the handle. Messages still queued for it are dropped, its timers stop, senders
// waiting on it get 0 and a modal loop run for it ends.
bool destroy_window(HWND window);
bool is_window(HWND window);
// The owning thread of a window, or 0 for an unknown handle.
ThreadId window_thread_id(HWND window);

// Queues a message for the window's thread. False, with nothing queued, when the handle is
// unknown or destroyed: the caller still owns whatever the parameters point to.
bool post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Runs the window's procedure and returns its result. From the owning thread the procedure
// is called directly. From another thread the caller blocks until the owning thread's loop
// has handled it, and meanwhile still handles messages sent to its own windows, so two
// threads sending to each other do not deadlock. 0 for an unknown handle or when the
// window goes away first.
LRESULT send_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Thread messages: for threads that run a message loop without a window. The thread first
// calls ensure_message_queue() (so posts to it cannot arrive before it has a queue) and
// set_thread_message_handler(); a WM_QUIT ends its loop.
void ensure_message_queue();
bool post_thread_message(ThreadId thread, UINT message, WPARAM wparam, LPARAM lparam);
using ThreadMessageHandler = std::function<void(UINT message, WPARAM wparam, LPARAM lparam)>;
void set_thread_message_handler(ThreadMessageHandler handler);

// Window timers: WM_TIMER with wparam = id every elapse_ms on the owning thread's loop.
// Setting an id the window already has restarts it with the new period. Periods below
// 10 ms run at 10 ms. A late timer fires once, not once per missed period.
// Returns the id, or 0 for an unknown window.
UINT_PTR set_timer(HWND window, UINT_PTR id, UINT elapse_ms);
bool kill_timer(HWND window, UINT_PTR id);

// Runs the calling thread's loop until a WM_QUIT; returns its exit code.
int run_message_loop();
// Ends every loop running on the calling thread, innermost first, once the messages queued
// before it are handled; the outermost run_message_loop() returns exit_code.
void post_quit_message(int exit_code);

// Runs a nested loop for a modal window of the calling thread until end_modal_loop() for
// that window, its destruction, or a quit. Loops nest: a handler may run another modal loop,
// and an outer loop ended early returns only after the inner ones. Returns the result given
// to end_modal_loop(), else modal_ended_without_result.
inline constexpr int modal_ended_without_result = -1;
int run_modal_loop(HWND window);
// From any thread. False when no modal loop runs for the window.
bool end_modal_loop(HWND window, int result);
// The windows whose modal loops still run on the calling thread, innermost first.
std::vector<HWND> running_modal_windows();

// Keyboard pre-filter of a thread (in place of a thread keyboard hook): key messages for
// the thread's windows pass through the filters, newest first, before their window sees
// them; a filter returning true swallows the key. wparam is the virtual-key code, lparam
// the key flags (bit 31 set for a release).
using KeyboardFilter = std::function<bool(UINT message, WPARAM key, LPARAM flags)>;
using KeyboardFilterId = std::uint64_t;
KeyboardFilterId install_keyboard_filter(KeyboardFilter filter);
bool remove_keyboard_filter(KeyboardFilterId id);
// Runs the calling thread's filters; true when one swallowed the key. Backends that take
// key events from elsewhere (the window library) call it before delivering a key.
bool filter_keyboard(UINT message, WPARAM key, LPARAM flags);

}  // namespace win
