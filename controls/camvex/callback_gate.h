// The way the device library's sample callbacks come into the engine.
#pragma once

#include <condition_variable>
#include <mutex>

namespace camvex {

// The device library waits only a bounded time for its delivery threads when a stream stops, so a
// sample being handed over may still be inside the engine after the stop has returned. Closing the
// gate turns new calls away and waits for those inside, so that nothing they touch goes before them.
class CallbackGate {
 public:
  void open();
  // Returns once no call is inside.
  void close();

  // Held by one call for its duration.
  class Pass {
   public:
    explicit Pass(CallbackGate& gate);
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    // False when the gate was closed: the call returns at once.
    bool admitted() const { return admitted_; }

   private:
    CallbackGate& gate_;
    bool admitted_;
  };

 private:
  std::mutex lock_;
  std::condition_variable left_;
  bool open_ = false;
  int inside_ = 0;
};

}  // namespace camvex
