// Pages finished on several threads enter a document one after another, in page order.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace ocr {

class PageTurns {
 public:
  // Waits until every earlier page has entered, then runs enter for this one. False, without
  // running it, once the work was abandoned.
  bool enter(int page, const std::function<bool()>& enter_page);
  // Wakes every waiting page; none enters after this.
  void abandon();

 private:
  std::mutex mutex_;
  std::condition_variable turn_changed_;
  int next_ = 0;
  bool abandoned_ = false;
};

}  // namespace ocr
