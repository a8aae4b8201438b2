// A camera whose vendor units answer from a script, for the firmware and scan-button logic.
#pragma once

#include "backend.h"

#include <functional>
#include <mutex>
#include <vector>

namespace tdl::testing {

// Stands in for a camera whose vendor requests are logged and then answered by a function the test
// supplies. Each request is stored as a VendorCall before the answer runs, so its bytes are what
// the caller passed in, even for a read. The mutex is held while the answer runs, so an answer
// must not call calls().
struct VendorCall {
  VendorUnit unit;
  bool write;
  int selector;
  std::vector<uint8_t> bytes;
};

class ScriptedCamera final : public Camera {
 public:
  // Fills a read's buffer; returns the request's status.
  std::function<Status(const VendorCall& call, uint8_t* data, int length)> answer = [](const VendorCall&, uint8_t*,
                                                                                       int) { return 0; };

  // Returns a copy, so a test can walk the log while another thread still makes requests.
  std::vector<VendorCall> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  Status vendor_request(VendorUnit unit, bool write, int selector, uint8_t* data, int length) override {
    std::lock_guard lock(mutex_);
    VendorCall call{unit, write, selector, std::vector<uint8_t>(data, data + length)};
    calls_.push_back(call);
    return answer(call, data, length);
  }

  // Outside vendor requests the camera offers no modes, stream or controls.
  Status list_modes(std::vector<VideoMode>&) override { return ENOTSUP; }
  Status get_mode(VideoMode&) override { return ENOTSUP; }
  Status set_mode(const VideoMode&) override { return ENOTSUP; }
  bool has_still_pin() override { return false; }
  Status start_stream(SampleSink, LossSink, TriggerSink) override { return ENOTSUP; }
  Status stop_stream() override { return 0; }
  Status get_range(ControlGroup, int, ControlRange&) override { return ENOTSUP; }
  Status get_control(ControlGroup, int, int&, int&) override { return ENOTSUP; }
  Status set_control(ControlGroup, int, int, int) override { return ENOTSUP; }

 private:
  std::mutex mutex_;
  std::vector<VendorCall> calls_;
};

}  // namespace tdl::testing
