// Playback through the exported grabber, with a host window on its own thread (SDL's dummy audio).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <movanx/movanx.h>

#include "media_fixtures.h"
#include "window_thread.h"

namespace {

using namespace std::chrono_literals;

constexpr UINT play_frame_message = 1379;
constexpr UINT stop_message = 1380;

class GrabberPlaybackTest : public ::testing::Test {
 protected:
  // The host window already exists, as a member, and its handler uses grabber_ only for a play
  // frame. No such message comes before StartPlay, so the pointer is set by then.
  void SetUp() override {
    grabber_ = CTavoCammerGrabberImp::CreateSelfInstance(host_.window(), RECT{0, 0, 640, 480});
    ASSERT_EQ(grabber_->Initialize((folder_.path() / "Movanx.log").u16string().c_str()), 0);
    grabber_->SetPlayFrameMessage(play_frame_message);
    grabber_->SetStopMessage(stop_message);
  }
  // Playback stops while the host's thread still runs and can take the packets already posted.
  // Then the thread ends, and the grabber is shut down last.
  void TearDown() override {
    grabber_->StopPlay();
    host_.stop();
    grabber_->Deinitialize();
  }

  // Polls on the test's own thread, so done may read only what is safe across threads, such as the
  // atomics below. It is asked at least once, even with a limit of zero.
  bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  test_support::TemporaryFolder folder_;
  std::atomic<int> pictures_ = 0;
  std::atomic<int> stops_ = 0;
  std::atomic<int64_t> last_position_ = -1;
  CTavoCammerGrabberImp* grabber_ = nullptr;
  // Declared last, so the counters exist before the thread can use them and outlive it on
  // destruction.
  WindowThread host_{[this](HWND, UINT message, WPARAM wparam, LPARAM) -> LRESULT {
    if (message == play_frame_message) {
      auto* packet = reinterpret_cast<GRABBER_FRAME_PACKET*>(wparam);
      if (packet->kind == 0) {
        ++pictures_;
        last_position_ = packet->timestamp;
      }
      // Every packet goes back to the grabber, not only the pictures of kind 0 that are counted.
      // The timestamp is read first, while the packet is still the host's.
      grabber_->OnPlayPacket(packet);
    } else if (message == stop_message) {
      ++stops_;
    }
    return 0;
  }};
};

TEST_F(GrabberPlaybackTest, TheEndStopsPlaybackWithOneStopMessage) {
  const auto file =
      movanx_test::make_media(folder_.path() / "clip.mp4", movanx_test::test_pattern_arguments(320, 180, 2, 10));
  // A clip that starts returns its length in whole seconds, 2 here.
  EXPECT_EQ(grabber_->StartPlay(file.u16string().c_str()), 2);
  EXPECT_EQ(grabber_->GetState(), 1);
  // Anything open refuses a second start, as a 64-bit code.
  EXPECT_EQ(grabber_->StartPlay(file.u16string().c_str()), int64_t(-33));
  ASSERT_TRUE(wait_until([&] { return stops_ > 0; }, 20s));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(stops_, 1);
  EXPECT_EQ(grabber_->GetState(), 0);
  EXPECT_GE(pictures_, 1);
  EXPECT_EQ(last_position_ % 1000, 0);
}

TEST_F(GrabberPlaybackTest, StopPlayEndsWithoutAStopMessage) {
  const auto file =
      movanx_test::make_media(folder_.path() / "clip.mp4", movanx_test::test_pattern_arguments(320, 180, 10, 10));
  ASSERT_GT(grabber_->StartPlay(file.u16string().c_str()), 0);
  ASSERT_TRUE(wait_until([&] { return pictures_ > 0; }, 10s));
  // While paused the position cannot run on to 4000 ms by itself, so the wait below ends only when
  // the seek to second 5 has delivered a picture.
  grabber_->PausePlay(true);
  grabber_->SeekPlay(5);
  ASSERT_TRUE(wait_until([&] { return last_position_ >= 4000; }, 10s));
  grabber_->StopPlay();
  EXPECT_EQ(grabber_->GetState(), 0);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(stops_, 0);
}

TEST_F(GrabberPlaybackTest, AFileThatCannotPlayLeavesTheGrabberIdle) {
  // The failure code is negative, so it cannot be taken for a length, and it also appears in the
  // log that SetUp named.
  EXPECT_EQ(grabber_->StartPlay((folder_.path() / "none.mp4").u16string().c_str()), int64_t(-10));
  EXPECT_EQ(grabber_->GetState(), 0);
  const std::string log = test_support::read_file(folder_.path() / "Movanx.log");
  EXPECT_NE(log.find("StartPlay() fail, error: -10"), std::string::npos) << log;
}

}  // namespace
