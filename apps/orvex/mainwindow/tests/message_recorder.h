// A host window for workers under test: records every message posted to it, in order.
#pragma once

#include <win/messages.h>

#include "program_messages.h"

#include <chrono>
#include <functional>
#include <vector>

struct RecordedMessage {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

class MessageRecorder {
 public:
  // on_message runs for each recorded message, on this thread (to take ownership of a
  // parameter, say).
  explicit MessageRecorder(std::function<void(const RecordedMessage&)> on_message = {})
      : on_message_(std::move(on_message)),
        window_(win::create_window([this](HWND, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
          return handle(message, wparam, lparam);
        })) {}
  ~MessageRecorder() { win::destroy_window(window_); }
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  HWND window() const { return window_; }

  // Handles everything posted so far from this thread's point of view.
  const std::vector<RecordedMessage>& drain() {
    stop_on_ = kDrained;
    win::post_message(window_, kDrained, 0, 0);
    win::run_message_loop();
    return messages_;
  }

  // Handles messages until `message` arrives or the time is up; true when it arrived.
  bool wait_for(UINT message, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    if (count(message) > 0) return true;
    stop_on_ = message;
    win::set_timer(window_, kTimeoutTimer, static_cast<UINT>(limit.count()));
    win::run_message_loop();
    win::kill_timer(window_, kTimeoutTimer);
    return count(message) > 0;
  }

  const std::vector<RecordedMessage>& messages() const { return messages_; }
  std::vector<UINT> ids() const {
    std::vector<UINT> ids;
    for (const auto& recorded : messages_) ids.push_back(recorded.message);
    return ids;
  }
  int count(UINT message) const {
    int found = 0;
    for (const auto& recorded : messages_) found += recorded.message == message;
    return found;
  }

 private:
  static constexpr UINT kDrained = WM_USER + 3999;
  static constexpr UINT_PTR kTimeoutTimer = 4242;

  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_TIMER && wparam == kTimeoutTimer) {
      win::post_quit_message(0);
      return 0;
    }
    if (message == kDrained) {
      win::post_quit_message(0);
      return 0;
    }
    if (message < WM_USER && message != kMsgScanMerged) return 0;
    messages_.push_back({message, wparam, lparam});
    if (on_message_) on_message_(messages_.back());
    if (message == stop_on_) win::post_quit_message(0);
    return 0;
  }

  std::function<void(const RecordedMessage&)> on_message_;
  std::vector<RecordedMessage> messages_;
  UINT stop_on_ = 0;
  HWND window_;
};
