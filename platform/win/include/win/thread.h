// Thread helpers: ids, priorities where Linux allows them, sleeping.
#pragma once

#include <cstdint>
#include <string_view>
#include <thread>

namespace win {

using ThreadId = std::uint32_t;

// The kernel's id of the calling thread (never 0).
ThreadId current_thread_id();

enum class ThreadPriority {
  lowest,
  below_normal,
  normal,
  above_normal,
  highest
};

// Sets the calling thread's scheduling priority. Lowering always works; raising above
// normal needs the right to do so, and without it the call returns false and changes nothing.
bool set_current_thread_priority(ThreadPriority priority);

// Names the calling thread for debuggers and `top` (the kernel keeps 15 bytes).
void set_current_thread_name(std::string_view name);

void sleep_ms(std::uint32_t milliseconds);

}  // namespace win
