// Starting, feeding and stopping an encoder thread through its packet queue.
#include "packet_thread.h"

namespace trl {

// Runs an encoder body on its own thread and feeds it through a queue that lives from start to
// stop. A null packet marks the end: stop posts it last, next turns it into false, and the body
// must then return or the join would wait forever.
bool PacketThread::start(std::function<void()> body) {
  try {
    queue_ = std::make_unique<win::PacketQueue>();
    thread_ = std::thread(std::move(body));
  } catch (const std::exception&) {
    queue_.reset();
    return false;
  }
  stopped_.store(0);
  return true;
}

bool PacketThread::post(void* packet) {
  const std::lock_guard lock(posting_);
  return stopped_.load() == 0 && queue_->post(packet);
}

bool PacketThread::next(void*& packet) { return queue_->get(packet) && packet != nullptr; }

bool PacketThread::stop() {
  {
    const std::lock_guard lock(posting_);
    int expected = 0;
    // One caller wins the exchange and goes on to join; a repeated stop gets false.
    if (!stopped_.compare_exchange_strong(expected, 1)) return false;
    queue_->post(nullptr);
  }
  thread_.join();
  queue_.reset();
  return true;
}

}  // namespace trl
