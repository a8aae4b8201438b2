// The frame packets the grabber has out with its host.
#include "packet_ledger.h"

#include <cstdlib>

// Hands out zeroed packets and counts them by flow until release() takes them back. The map
// remembers each packet's flow, so release() lowers the right count, and lock_ keeps map and
// counts in step.
GRABBER_FRAME_PACKET* PacketLedger::allocate(Flow flow) {
  std::lock_guard guard(lock_);
  int& count = counts_[int(flow)];
  if (flow != Flow::unlimited && count >= packets_per_flow) return nullptr;
  auto* packet = static_cast<GRABBER_FRAME_PACKET*>(std::calloc(1, sizeof(GRABBER_FRAME_PACKET)));
  if (packet == nullptr) return nullptr;
  // The count rises only after the packet is in the map, so a failed insertion leaves nothing to
  // undo but the block.
  try {
    out_.emplace(packet, flow);
  } catch (const std::bad_alloc&) {
    std::free(packet);
    return nullptr;
  }
  ++count;
  return packet;
}

void PacketLedger::release(GRABBER_FRAME_PACKET* packet) {
  if (packet == nullptr) return;
  {
    std::lock_guard guard(lock_);
    if (const auto entry = out_.find(packet); entry != out_.end()) {
      --counts_[int(entry->second)];
      out_.erase(entry);
    }
  }
  std::free(packet->data);
  std::free(packet->displayData);
  std::free(packet);
}

int PacketLedger::outstanding(Flow flow) {
  std::lock_guard guard(lock_);
  return counts_[int(flow)];
}
