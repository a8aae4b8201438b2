// One frame in flight: later frames are dropped while it is encoded, and stopping keeps what was taken.
#include <gtest/gtest.h>
#include <til/til.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "media_probe.h"
#include "recording_session.h"

namespace trl_test {
namespace {

// Drives the video encoder's one-frame hand-over through a RecordingSession and then counts what
// arrived in the MP4 file. Readiness is the signal to work with: is_ready turning true again means
// the video thread is done with the frame it was given. The first test parks that thread inside a
// progress report, so that the not-ready state lasts as long as the checks need. Files and reports
// are read after stop, which finishes the frame still in flight.
constexpr int width = 320;
constexpr int height = 240;

// The frame only borrows the pixel pointer, so pixels has to stay alive for as long as the
// returned frame is used.
trl::VideoFrame frame_of(const std::vector<uint8_t>& pixels, int64_t timestamp_ms, int frame_width = width) {
  return {0, 100, 3, timestamp_ms, frame_width, height, pixels.data()};
}

TEST(FrameFlow, FramesOfferedWhileOneIsInFlightAreDroppedAndNothingTakenIsLost) {
  RecordingSession session;
  const auto file = session.folder / "flow.mp4";
  std::atomic<bool> reporting{false};
  std::atomic<bool> release{false};
  // Holding the video thread inside a report keeps the frame it is encoding in flight.
  session.on_progress = [&] {
    reporting = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  ASSERT_EQ(session.start(file, {0, width, height, 10}, pcm_format(1, 48000, 16)), TRL_ERROR_NONE);

  const auto pixels = make_frame(width, height, 3);
  int64_t next_stamp = 1000;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The encoder may take several frames before it makes its first report, so frames are offered
  // until the callback is entered. Queuing only when is_ready is true means that each frame
  // offered here is taken and can be counted.
  while (!reporting && std::chrono::steady_clock::now() < deadline) {
    if (session.recorder.video.is_ready()) {
      ASSERT_EQ(session.recorder.video.queue(nullptr, frame_of(pixels, next_stamp)), TRL_ERROR_NONE);
      next_stamp += 100;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ASSERT_TRUE(reporting);
  // Stamps rise by 100 from 1000, so three queued frames leave next_stamp at 1300 and give (1300 -
  // 1000) / 100 = 3.
  const int64_t taken = (next_stamp - 1000) / 100;

  EXPECT_FALSE(session.recorder.video.is_ready());
  // Far from the other stamps, so that a frame encoded by mistake would stand out with an elapsed
  // time of 999000 - 1000 = 998000. Dropping is no error to the caller, but a wrong size is
  // reported even while the encoder is busy.
  constexpr int64_t dropped_stamp = 999000;
  EXPECT_EQ(session.recorder.video.queue(nullptr, frame_of(pixels, dropped_stamp)), TRL_ERROR_NONE);
  const auto narrow = make_frame(width - 16, height, 0);
  EXPECT_EQ(session.recorder.video.queue(nullptr, frame_of(narrow, dropped_stamp + 100, width - 16)),
            TRL_ERROR_INVALID_SIZE);
  EXPECT_FALSE(session.recorder.video.is_ready()) << "a refused frame leaves the one in flight alone";
  // The callback spins until this is set, so the video thread could not finish its work for stop
  // without it.
  release = true;
  session.stop();

  const auto reports = session.reports();
  ASSERT_EQ(int64_t(reports.size()), taken) << "every frame taken reaches the file, stop included";
  for (const auto& report : reports) EXPECT_LT(report.elapsed_ms, dropped_stamp - 1000);
  EXPECT_EQ(int64_t(probe_packets(file, 'v').size()), taken);
  EXPECT_EQ(decode_errors(file), "");
}

TEST(FrameFlow, StoppingRightAfterAFrameStillWritesIt) {
  RecordingSession session;
  const auto file = session.folder / "last.mp4";
  ASSERT_EQ(session.start(file, {0, width, height, 10}, pcm_format(2, 44100, 16)), TRL_ERROR_NONE);
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(session.record_frame(make_frame(width, height, i), width, height, 100 * i), TRL_ERROR_NONE);
  }
  const auto last = make_frame(width, height, 9);
  // Queued directly, because record_frame would wait until the encoder is done, and here stop
  // should find the frame possibly still in flight.
  ASSERT_EQ(session.recorder.video.queue(nullptr, frame_of(last, 500)), TRL_ERROR_NONE);
  const auto sound = make_tone(44100, 2, 44100, 16);
  ASSERT_EQ(session.record_sound(sound, sound.size()), TRL_ERROR_NONE);
  session.stop();

  EXPECT_EQ(probe_packets(file, 'v').size(), 6u);
  // Two interleaved channels, so half the decoded values are samples per channel. The tolerance is
  // one AAC frame of 1024 samples.
  EXPECT_NEAR(double(decoded_audio(file).size() / 2), 44100.0, 1024.0);
  EXPECT_EQ(session.recorder.video.queue(nullptr, frame_of(last, 600)), TRL_ERROR_POST_PACKET);
}

// Offers a frame and waits until the video thread is done with it.
void encode_one(RecordingSession& session, const trl::VideoFrame& frame) {
  ASSERT_EQ(session.recorder.video.queue(nullptr, frame), TRL_ERROR_NONE);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!session.recorder.video.is_ready() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(session.recorder.video.is_ready());
}

int count_of(const std::string& text, const std::string& part) {
  int count = 0;
  // The search resumes one character after each hit, so overlapping matches count as well.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(FrameFlow, FramesThatCannotBeConvertedAreDroppedAndReportedOncePerRecording) {
  const auto pixels = make_frame(width, height, 4);
  trl::VideoFrame unconvertible = frame_of(pixels, 0);
  unconvertible.format = TIL_DIB_BGRA;
  const std::string report = "could not be converted to NV12";

  RecordingSession session;
  for (const char* name : {"first.mp4", "second.mp4"}) {
    const auto file = session.folder / name;
    // Capturing spans the whole recording, and the text is fetched after stop, when the video
    // thread no longer adds to it.
    testing::internal::CaptureStderr();
    ASSERT_EQ(session.start(file, {0, width, height, 10}, pcm_format(1, 48000, 16)), TRL_ERROR_NONE);
    encode_one(session, unconvertible);
    // The second bad frame shows that the report is not repeated within a recording, and the
    // second file shows that it is made afresh for the next one.
    encode_one(session, unconvertible);
    encode_one(session, frame_of(pixels, 200));
    session.stop();
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(count_of(errors, report), 1) << name << ": " << errors;
    EXPECT_EQ(probe_packets(file, 'v').size(), 1u) << name << ": only the convertible frame is recorded";
  }
}

}  // namespace
}  // namespace trl_test
