// The frame packets the grabber has out with its host: at most a few of each flow at a time, so a
// slow host loses frames instead of piling them up, and each packet is freed exactly once.
#pragma once

#include <mutex>
#include <unordered_map>

#include <movanx/movanx.h>

class PacketLedger {
 public:
  enum class Flow {
    live,
    playback,
    unlimited,  // end-of-playback packets and progress records always go out
  };
  static constexpr int packets_per_flow = 2;

  // A zeroed packet counted against its flow, or NULL when the flow has all its packets out or
  // memory ran out.
  GRABBER_FRAME_PACKET* allocate(Flow flow);
  // Frees the packet and its pictures; a packet the ledger does not know is freed all the same.
  void release(GRABBER_FRAME_PACKET* packet);
  int outstanding(Flow flow);

 private:
  std::mutex lock_;
  std::unordered_map<GRABBER_FRAME_PACKET*, Flow> out_;
  int counts_[3] = {};
};
