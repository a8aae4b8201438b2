// The packet queue: blocking and timed takes, and the packets left over at the close.
#include <win/packet_queue.h>

#include <chrono>

namespace win {

// Hands untyped packets from posting threads to taking threads in first-in, first-out order. lock_
// guards both the packets and the closed flag, so a post either lands before the close and is
// among the packets handled there, or is refused with false. A null packet is queued like any
// other, and get can deliver it.
bool PacketQueue::post(void* packet) {
  {
    std::lock_guard guard(lock_);
    if (closed_) return false;
    packets_.push_back(packet);
  }
  // Notifying after the lock is released spares the woken thread an immediate wait for it.
  available_.notify_one();
  return true;
}

bool PacketQueue::get(void*& packet, std::uint32_t timeout_ms) {
  std::unique_lock lock(lock_);
  const auto has_packet = [this] { return !packets_.empty(); };
  if (timeout_ms == wait_forever) {
    // The predicate is checked before sleeping and after each wake-up, so a packet already queued
    // is taken at once and a spurious wake-up takes nothing.
    available_.wait(lock, has_packet);
  } else if (!available_.wait_for(lock, std::chrono::milliseconds(timeout_ms), has_packet)) {
    // On a time-out the caller's packet variable is left unchanged. A time-out of 0 makes this a
    // plain poll.
    return false;
  }
  packet = packets_.front();
  packets_.pop_front();
  return true;
}

std::vector<void*> PacketQueue::close() {
  std::lock_guard guard(lock_);
  closed_ = true;
  return take_all_locked();
}

std::vector<void*> PacketQueue::take_remaining() {
  std::lock_guard guard(lock_);
  return take_all_locked();
}

// The caller must hold lock_. Null packets are discarded here, so the result can be shorter than
// size() reported.
std::vector<void*> PacketQueue::take_all_locked() {
  std::vector<void*> remaining;
  for (void* packet : packets_) {
    if (packet != nullptr) remaining.push_back(packet);
  }
  packets_.clear();
  return remaining;
}

std::size_t PacketQueue::size() const {
  std::lock_guard guard(lock_);
  return packets_.size();
}

}  // namespace win
