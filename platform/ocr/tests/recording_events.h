// Document events that record every page stage and cancel where a test asks.
#pragma once

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "ocr/engine.h"

namespace ocr_test {

class RecordingEvents : public ocr::DocumentEvents {
 public:
  // Cancels at the first event of this stage (-1: never); cancel_in_progress cancels inside
  // recognition instead.
  int cancel_at_stage = -1;
  bool cancel_in_progress = false;

  void OnProgress(int /*percentage*/, bool& cancel) override {
    ++progress_calls;
    cancel = cancel_in_progress;
  }

  ocr::Status OnPageProcessed(int page_index, int stage) override {
    std::lock_guard lock(mutex_);
    events.emplace_back(page_index, stage);
    return stage == cancel_at_stage ? ocr::Status::cancelled : ocr::Status::ok;
  }

  std::vector<int> pages_at(int stage) const {
    std::lock_guard lock(mutex_);
    std::vector<int> pages;
    for (const auto& [page, seen] : events)
      if (seen == stage) pages.push_back(page);
    return pages;
  }

  std::atomic<int> progress_calls{0};
  std::vector<std::pair<int, int>> events;

 private:
  mutable std::mutex mutex_;
};

}  // namespace ocr_test
