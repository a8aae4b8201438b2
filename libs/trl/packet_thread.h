// An encoder thread fed through a packet queue: posts are refused once stopping begins, and the
// thread sees the end of the queue only after every packet posted before it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <win/packet_queue.h>

namespace trl {

class PacketThread {
 public:
  PacketThread() = default;
  PacketThread(const PacketThread&) = delete;
  PacketThread& operator=(const PacketThread&) = delete;
  ~PacketThread() { stop(); }

  // False when the thread cannot be made.
  bool start(std::function<void()> body);
  // False when stopped or the queue refuses the packet; the caller keeps it then.
  bool post(void* packet);
  bool is_running() const { return stopped_.load() == 0; }
  // On the thread: the next packet, or false at the end.
  bool next(void*& packet);
  // Ends the queue and waits for the thread; false when it was not running.
  bool stop();

 private:
  std::atomic<int> stopped_{1};
  // Held by a post and by the start of a stop, so no packet lands behind the end marker or in a
  // queue the stop has freed.
  std::mutex posting_;
  std::unique_ptr<win::PacketQueue> queue_;
  std::thread thread_;
};

}  // namespace trl
