#include "side_by_side.h"

#include <exception>
#include <future>
#include <system_error>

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
  // A job no thread could be started for runs on the calling thread after the first.
  std::vector<std::size_t> here{0};
  for (std::size_t i = 1; i < jobs.size(); ++i) try {
      others.push_back(std::async(std::launch::async, run, i));
    } catch (const std::system_error&) {
      here.push_back(i);
    }
  if (!jobs.empty())
    for (std::size_t i : here) run(i);
  for (auto& other : others) other.get();
  for (const auto& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace jwapp
