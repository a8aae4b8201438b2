// Thread ids, nice values in place of thread priorities, thread names and sleeping.
#include <win/thread.h>

#include <chrono>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace win {

ThreadId current_thread_id() { return static_cast<ThreadId>(gettid()); }

bool set_current_thread_priority(ThreadPriority priority) {
  int nice_value = 0;
  switch (priority) {
    case ThreadPriority::lowest: nice_value = 19; break;
    case ThreadPriority::below_normal: nice_value = 10; break;
    case ThreadPriority::normal: nice_value = 0; break;
    case ThreadPriority::above_normal: nice_value = -5; break;
    case ThreadPriority::highest: nice_value = -10; break;
  }
  // On Linux the nice value of a thread id applies to that thread alone.
  return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice_value) == 0;
}

void set_current_thread_name(std::string_view name) {
  const std::string short_name(name.substr(0, 15));
  pthread_setname_np(pthread_self(), short_name.c_str());
}

void sleep_ms(std::uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace win
