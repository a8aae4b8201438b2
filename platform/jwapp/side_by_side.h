// Independent pieces of work run on OpenCV's threads at once.
#pragma once

#include <functional>
#include <vector>

namespace jwapp {

// Runs every job, side by side where threads are free, and returns when all have ended;
// then rethrows the first failure in the order of the jobs, if any failed.
void side_by_side(const std::vector<std::function<void()>>& jobs);

}  // namespace jwapp
