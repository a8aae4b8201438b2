// An encoder thread's queue stopped while another thread still posts: every packet the queue
// accepted reaches the thread, and none lands after the end or in a freed queue.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "packet_thread.h"

namespace trl_test {
namespace {

TEST(PacketThread, AStopRacingPostsLosesNoAcceptedPacket) {
  for (int round = 0; round < 200; ++round) {
    trl::PacketThread encoder;
    std::atomic<int> consumed{0};
    ASSERT_TRUE(encoder.start([&] {
      void* packet = nullptr;
      while (encoder.next(packet)) {
        delete static_cast<int*>(packet);
        ++consumed;
      }
    }));
    std::atomic<int> accepted{0};
    std::thread poster([&] {
      for (;;) {
        auto packet = std::make_unique<int>(accepted.load());
        if (!encoder.post(packet.get())) return;
        packet.release();
        ++accepted;
      }
    });
    while (accepted.load() < 1 + round % 7) std::this_thread::yield();
    EXPECT_TRUE(encoder.stop());
    poster.join();
    EXPECT_EQ(consumed.load(), accepted.load()) << "round " << round;
    EXPECT_FALSE(encoder.post(nullptr));
  }
}

}  // namespace
}  // namespace trl_test
