#include "side_by_side.h"

#include <opencv2/core/utility.hpp>

#include <exception>

namespace jwapp {

void side_by_side(const std::vector<std::function<void()>>& jobs) {
  std::vector<std::exception_ptr> failures(jobs.size());
  cv::parallel_for_(cv::Range(0, int(jobs.size())), [&](const cv::Range& range) {
    for (int i = range.start; i < range.end; ++i) try {
        jobs[std::size_t(i)]();
      } catch (...) {
        failures[std::size_t(i)] = std::current_exception();
      }
  });
  for (const auto& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace jwapp
