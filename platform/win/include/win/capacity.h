// How much of the machine a process may use for parallel work.
#pragma once

#include <cstddef>

namespace win {

// The processors this process may run on (its affinity), at least 1.
int available_cores();

// The memory the system can give without swapping (MemAvailable), in bytes; 0 when unknown.
std::size_t available_memory();

// Workers for `items` independent items of about `bytes_per_item` each: one a core, no more than
// the items, and no more than the available memory holds (at least 1).
int workers_that_fit(std::size_t items, std::size_t bytes_per_item);

}  // namespace win
