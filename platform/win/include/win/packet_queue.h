// A blocking queue of pointers in place of an I/O completion port used as a packet queue.
// Producers post heap packets from any thread; the consumer blocks in get(); a NULL packet
// tells the consumer to end. Packets still queued when the consumer ends are taken back
// with take_remaining() so that their owner can release them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include <win/event.h>

namespace win {

class PacketQueue {
 public:
  PacketQueue() = default;
  PacketQueue(const PacketQueue&) = delete;
  PacketQueue& operator=(const PacketQueue&) = delete;

  // Queues a packet (NULL included); false once the queue is closed.
  bool post(void* packet);
  // Waits for the next packet. False when the time ran out; a NULL packet is delivered as one.
  bool get(void*& packet, std::uint32_t timeout_ms = wait_forever);
  // Refuses further posts and hands back every packet not yet taken, NULL ones left out.
  std::vector<void*> close();
  // Hands back every packet not yet taken, NULL ones left out; the queue stays open.
  std::vector<void*> take_remaining();
  std::size_t size() const;

 private:
  std::vector<void*> take_all_locked();

  mutable std::mutex lock_;
  std::condition_variable available_;
  std::deque<void*> packets_;
  bool closed_ = false;
};

}  // namespace win
