// Independent pieces of work run on threads of their own at once.
#pragma once

#include <functional>
#include <vector>

namespace jwapp {

// Runs every job, the first on the calling thread and the others on threads of their own, each
// taking the next job not yet taken, the calling thread too once the first is done (so a job
// runs on the calling thread when its thread starts late or cannot be started, and every job
// where the process may run on one processor only), and returns when
// all have ended; then rethrows the first failure in the order of the jobs, if any failed. Unlike OpenCV's threads,
// these run side by side even inside another job: OpenCV runs a loop started while one of its
// loops is running on one thread, from start to end.
void side_by_side(const std::vector<std::function<void()>>& jobs);

}  // namespace jwapp
