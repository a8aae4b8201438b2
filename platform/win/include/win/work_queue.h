// Process-wide work items in place of the system thread pool's QueueUserWorkItem.
#pragma once

#include <functional>

namespace win {

enum class WorkItemLength {
  short_item,
  // May run for a long time: when every shared worker is busy it gets a thread of its own,
  // so it never waits behind another long item.
  long_item
};

// Runs work once on a worker thread. The shared workers, one per core, start on first use and
// live as long as the process; short items beyond them wait their turn in queueing order.
// False, with nothing queued, when no worker thread could be started for the item.
// An exception leaving work is caught and dropped so that a worker is never lost.
bool queue_work_item(std::function<void()> work, WorkItemLength length = WorkItemLength::short_item);

}  // namespace win
