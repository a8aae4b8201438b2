// The packets out with the host: two per flow, end-of-playback and progress records always, each
// freed once.
#include <gtest/gtest.h>

#include <cstdlib>

#include "packet_ledger.h"

namespace {

using Flow = PacketLedger::Flow;

// Takes packets from a PacketLedger and gives them back, watching the outstanding count of each
// flow. While two live packets are out, a third request returns null, yet playback and unlimited
// packets can still be had. Releasing a packet lowers the count of its own flow and makes room for
// another.
TEST(PacketLedgerTest, TwoPerFlowAndTheRestAlways) {
  PacketLedger ledger;
  GRABBER_FRAME_PACKET* live[] = {ledger.allocate(Flow::live), ledger.allocate(Flow::live)};
  ASSERT_NE(live[0], nullptr);
  ASSERT_NE(live[1], nullptr);
  EXPECT_EQ(ledger.allocate(Flow::live), nullptr);
  GRABBER_FRAME_PACKET* played = ledger.allocate(Flow::playback);
  ASSERT_NE(played, nullptr);
  GRABBER_FRAME_PACKET* always[5];
  for (auto*& packet : always) {
    packet = ledger.allocate(Flow::unlimited);
    ASSERT_NE(packet, nullptr);
    // Packets come out cleared, so a field nobody sets reads as zero or null.
    EXPECT_EQ(packet->kind, 0);
    EXPECT_EQ(packet->data, nullptr);
  }
  EXPECT_EQ(ledger.outstanding(Flow::unlimited), 5);
  // The buffer comes from malloc and is not freed here: it passes to the ledger with the packet.
  live[0]->data = static_cast<uint8_t*>(std::malloc(16));
  ledger.release(live[0]);
  EXPECT_EQ(ledger.outstanding(Flow::live), 1);
  GRABBER_FRAME_PACKET* again = ledger.allocate(Flow::live);
  EXPECT_NE(again, nullptr);
  for (auto* packet : {live[1], again, played}) ledger.release(packet);
  for (auto* packet : always) ledger.release(packet);
  ledger.release(nullptr);
  EXPECT_EQ(ledger.outstanding(Flow::live), 0);
  EXPECT_EQ(ledger.outstanding(Flow::playback), 0);
  EXPECT_EQ(ledger.outstanding(Flow::unlimited), 0);
}

TEST(PacketLedgerTest, APacketItDidNotMakeIsFreedWithoutCounting) {
  PacketLedger ledger;
  // calloc leaves the other pointers null, so displayData is the only buffer that release finds.
  auto* foreign = static_cast<GRABBER_FRAME_PACKET*>(std::calloc(1, sizeof(GRABBER_FRAME_PACKET)));
  foreign->displayData = static_cast<uint8_t*>(std::malloc(8));
  ledger.release(foreign);
  EXPECT_EQ(ledger.outstanding(Flow::live), 0);
}

}  // namespace
