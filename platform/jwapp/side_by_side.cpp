#include "side_by_side.h"

#include <exception>
#include <future>

namespace jwapp {

void side_by_side(const std::vector<std::function<void()>>& jobs) {
  std::vector<std::exception_ptr> failures(jobs.size());
  auto run = [&](std::size_t i) {
    try {
      jobs[i]();
    } catch (...) {
      failures[i] = std::current_exception();
    }
  };
  std::vector<std::future<void>> others;
  for (std::size_t i = 1; i < jobs.size(); ++i) others.push_back(std::async(std::launch::async, run, i));
  if (!jobs.empty()) run(0);
  for (auto& other : others) other.get();
  for (const auto& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace jwapp
