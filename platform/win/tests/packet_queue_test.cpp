// The packet queue under many producers, its leftovers after the close, and its timed take.
#include <win/packet_queue.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Covers a queue of raw pointers that many threads fill and one thread drains. Packets are
// allocated by the producer and deleted by whoever takes them out, be it the consumer or the
// caller of close(). A null pointer is an ordinary entry that tells the consumer to stop, so it
// has to be posted after the last packet meant for it. After close() the queue refuses packets,
// which then stay with the poster.
struct Packet {
  int producer;
  int sequence;
};

TEST(PacketQueue, ConsumerSeesEveryProducersPacketsInOrderUntilNull) {
  win::PacketQueue queue;
  constexpr int producers = 6;
  constexpr int per_producer = 2000;
  // One expected number per producer, because packets of different producers may interleave freely
  // and only the order within one producer is fixed.
  std::vector<int> next_sequence(producers, 0);
  int received = 0;
  bool in_order = true;

  std::thread consumer([&] {
    for (;;) {
      void* raw = nullptr;
      ASSERT_TRUE(queue.get(raw));
      if (raw == nullptr) return;
      std::unique_ptr<Packet> packet(static_cast<Packet*>(raw));
      in_order = in_order && packet->sequence == next_sequence[packet->producer];
      next_sequence[packet->producer] = packet->sequence + 1;
      ++received;
    }
  });
  std::vector<std::thread> threads;
  for (int p = 0; p < producers; ++p) {
    threads.emplace_back([&, p] {
      for (int s = 0; s < per_producer; ++s) ASSERT_TRUE(queue.post(new Packet{p, s}));
    });
  }
  // The producers must finish before the null is posted. A packet queued behind it would never be
  // read, and the count would fall short of 6 * 2000 = 12000.
  for (auto& thread : threads) thread.join();
  queue.post(nullptr);
  consumer.join();

  EXPECT_TRUE(in_order);
  EXPECT_EQ(received, producers * per_producer);
}

TEST(PacketQueue, PacketsLeftAfterTheStopAreHandedBackForRelease) {
  win::PacketQueue queue;
  queue.post(new Packet{0, 1});
  queue.post(nullptr);
  queue.post(new Packet{0, 2});

  void* first = nullptr;
  ASSERT_TRUE(queue.get(first));
  delete static_cast<Packet*>(first);

  std::vector<void*> remaining = queue.close();
  ASSERT_EQ(remaining.size(), 1u);  // the NULL stop packet is not handed back
  EXPECT_EQ(static_cast<Packet*>(remaining[0])->sequence, 2);
  delete static_cast<Packet*>(remaining[0]);

  // It can live on the stack because the closed queue must not take it over.
  Packet refused{0, 3};
  EXPECT_FALSE(queue.post(&refused));
  EXPECT_EQ(queue.size(), 0u);
}

TEST(PacketQueue, TimedGetReturnsFalseWhenEmpty) {
  win::PacketQueue queue;
  // A marker value that shows a timed-out get leaves the output untouched.
  void* packet = reinterpret_cast<void*>(1);
  EXPECT_FALSE(queue.get(packet, 20));
  EXPECT_EQ(packet, reinterpret_cast<void*>(1));
}

}  // namespace
