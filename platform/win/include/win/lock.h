// The lock that stands in for a critical section: the same thread may take it again.
#pragma once

#include <mutex>

namespace win {

using Lock = std::recursive_mutex;
using LockGuard = std::lock_guard<Lock>;

}  // namespace win
