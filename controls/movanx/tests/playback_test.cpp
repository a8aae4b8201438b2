// Playback of files made with ffmpeg (SDL's dummy audio driver): positions, the end, pause, seek,
// stop, refused files, and fitting the picture into the display box.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <movanx/movanx.h>

#include "display_size.h"
#include "log/tavo_log.h"
#include "media_fixtures.h"
#include "recording_harness.h"
#include "tavo_ffmpeg.h"

namespace {

using namespace std::chrono_literals;
using movanx_test::make_media;
using movanx_test::test_pattern_arguments;

// Collects what the playback threads hand over and frees the pictures.
class Viewer {
 public:
  // The engine calls this for each picture, and with kind 2 at the end of playback; user is the
  // Viewer passed to StartPlay. Both buffers belong to the receiver and are freed before the lock
  // is taken, for either kind, as free accepts null. The results change under lock_ and the
  // waiting test is then woken.
  static void on_frame(int kind, int64_t position, int full_width, int full_height, uint8_t* full, int display_width,
                       int display_height, uint8_t* display, void* user) {
    auto& viewer = *static_cast<Viewer*>(user);
    std::free(full);
    std::free(display);
    std::lock_guard guard(viewer.lock_);
    if (kind == 2) {
      ++viewer.ends_;
    } else {
      viewer.positions_.push_back(position);
      viewer.full_ = {full_width, full_height};
      viewer.display_ = {display_width, display_height};
    }
    viewer.changed_.notify_all();
  }

  // The condition is tested before sleeping, so an end that came earlier is not missed. Returns
  // false when the limit passes without one.
  bool wait_for_end(std::chrono::milliseconds limit) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, limit, [this] { return ends_ > 0; });
  }
  // count is the total since the viewer was made, not the number of new pictures; callers wanting
  // one more pass the earlier size plus one.
  bool wait_for_pictures(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, limit, [&] { return positions_.size() >= count; });
  }
  // Returns a copy made under the lock, since the playback threads may go on appending.
  std::vector<int64_t> positions() {
    std::lock_guard guard(lock_);
    return positions_;
  }
  int ends() {
    std::lock_guard guard(lock_);
    return ends_;
  }
  DisplaySize full() {
    std::lock_guard guard(lock_);
    return full_;
  }
  DisplaySize display() {
    std::lock_guard guard(lock_);
    return display_;
  }

 private:
  // Guards the positions, the end count and both sizes; changed_ is waited on with it.
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<int64_t> positions_;
  int ends_ = 0;
  DisplaySize full_{};
  DisplaySize display_{};
};

class PlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(engine_.Initialize(&log_), 0); }
  // Playback must stop before the members go: viewer_ is destroyed before engine_, and the
  // callback writes to it. A test that has already stopped playback, or never started it, comes
  // through here as well.
  void TearDown() override {
    engine_.StopPlay();
    engine_.Deinitialize();
  }

  // Starts playback with viewer_ as the receiver and returns the engine's code, 0 when it started.
  // The size and the duration in seconds land in the fixture's fields.
  int play(const std::filesystem::path& file, int box_width = 640, int box_height = 480) {
    return engine_.StartPlay(Viewer::on_frame, &viewer_, file.c_str(), box_width, box_height, &width_, &height_,
                             &duration_);
  }

  test_support::TemporaryFolder folder_;
  TavoLog log_;
  TavoFFmpeg engine_;
  Viewer viewer_;
  int width_ = 0;
  int height_ = 0;
  int64_t duration_ = 0;
};

TEST_F(PlaybackTest, Mp4PlaysToTheEndWithRisingPositionsAndOneEnd) {
  const auto file = make_media(folder_.path() / "clip.mp4", test_pattern_arguments(320, 240, 3, 10));
  ASSERT_EQ(play(file), 0);
  EXPECT_EQ(width_, 320);
  EXPECT_EQ(height_, 240);
  EXPECT_EQ(duration_, 3);
  ASSERT_TRUE(viewer_.wait_for_end(20s));
  engine_.StopPlay();
  // Leaves time for a wrongly repeated end to arrive before the count is checked.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(viewer_.ends(), 1);
  const auto positions = viewer_.positions();
  // Late pictures are dropped on a busy machine; the first one always shows.
  ASSERT_GE(positions.size(), 1u);
  EXPECT_EQ(positions.front(), 0);
  // Positions are whole seconds: the last of the 30 pictures is due at 2.9 s and reports 2. Equal
  // neighbours are therefore normal, and is_sorted accepts them.
  EXPECT_LE(positions.back(), 2);
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_EQ(viewer_.full().width, 320);
  EXPECT_EQ(viewer_.display().width, 640);
  // 320 x 240 has the proportions of the 640 x 480 box and is enlarged to fill it.
  EXPECT_EQ(viewer_.display().height, 480);
}

TEST_F(PlaybackTest, StoppedOrSeekedThreadsReportNoEnd) {
  const auto file = make_media(folder_.path() / "clip.mp4", test_pattern_arguments(160, 120, 4, 10));
  ASSERT_EQ(play(file), 0);
  ASSERT_TRUE(viewer_.wait_for_pictures(1, 10s));
  engine_.SeekPlay(1);
  // Counted after the seek has returned, so the wait below needs a picture delivered later than
  // that.
  const std::size_t before = viewer_.positions().size();
  ASSERT_TRUE(viewer_.wait_for_pictures(before + 1, 10s));
  engine_.StopPlay();
  // Neither the threads ended by the seek nor those ended by the stop may report an end.
  EXPECT_EQ(viewer_.ends(), 0);
}

TEST_F(PlaybackTest, SeekWhilePausedGoesOnAtThePosition) {
  const auto file = make_media(folder_.path() / "clip.mp4", test_pattern_arguments(160, 120, 6, 10));
  ASSERT_EQ(play(file), 0);
  ASSERT_TRUE(viewer_.wait_for_pictures(1, 10s));
  engine_.PausePlay(1);
  // Lets pictures already on their way arrive before they are counted.
  std::this_thread::sleep_for(200ms);
  const std::size_t before = viewer_.positions().size();
  std::this_thread::sleep_for(300ms);
  // One more picture is tolerated, for a thread that was just handing it over.
  EXPECT_LE(viewer_.positions().size(), before + 1);
  engine_.SeekPlay(4);
  // No second PausePlay call is made: the seek alone must set the paused playback going.
  ASSERT_TRUE(viewer_.wait_for_pictures(before + 1, 10s));
  const auto positions = viewer_.positions();
  // The wait guarantees before + 1 entries, so this index exists; it names the first picture past
  // the earlier count. A second either way of the target 4 is allowed.
  EXPECT_GE(positions[before], 3);
  EXPECT_LE(positions[before], 5);
}

TEST_F(PlaybackTest, StopOnAPausedStreamReturnsAtOnce) {
  // With 20 seconds of material the clip cannot reach its end during the test, so any end reported
  // would be wrong.
  const auto file = make_media(folder_.path() / "clip.mp4", test_pattern_arguments(160, 120, 20, 10));
  ASSERT_EQ(play(file), 0);
  ASSERT_TRUE(viewer_.wait_for_pictures(1, 10s));
  engine_.PausePlay(1);
  std::this_thread::sleep_for(100ms);
  const auto started = std::chrono::steady_clock::now();
  engine_.StopPlay();
  // A stop that waited for the rest of the paused clip would take far longer than this second.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  EXPECT_EQ(viewer_.ends(), 0);
}

TEST_F(PlaybackTest, DurationOfAFileWhereOnlyTheContainerKnowsIt) {
  const auto file = make_media(folder_.path() / "clip.mkv", test_pattern_arguments(160, 120, 3, 10));
  // Confirms the premise first: the video stream itself states no duration, so the 3 seconds must
  // come from the container.
  ASSERT_EQ(trl_test::probe_stream(file, 'v').at("duration"), "N/A");
  ASSERT_EQ(play(file), 0);
  EXPECT_EQ(duration_, 3);
}

TEST_F(PlaybackTest, RefusedFilesByCode) {
  const auto raw = make_media(folder_.path() / "raw.h264",
                              "-f lavfi -i testsrc2=size=160x120:rate=10:duration=2 -c:v libx264 -f h264");
  const auto sound = make_media(folder_.path() / "sound.m4a", "-f lavfi -i sine=duration=1 -c:a aac");
  // GetMediaInfo accepts such a raw stream and reports -1 seconds, but playback refuses it. The
  // codes -30 and -10 below have the same causes as in the media information tests.
  EXPECT_EQ(play(raw), -23);
  EXPECT_EQ(play(sound), -30);
  EXPECT_EQ(play(folder_.path() / "missing.mp4"), -10);
  EXPECT_EQ(viewer_.positions().size(), 0u);
}

TEST_F(PlaybackTest, UndecodableSoundStillPlaysThePictures) {
  // The sound is plain PCM under a replaced format tag, which makes the audio stream undecodable
  // while the video stays normal.
  const auto file = make_media(folder_.path() / "odd.avi",
                               "-f lavfi -i testsrc2=size=160x120:rate=10:duration=2 "
                               "-f lavfi -i sine=duration=2 -c:v libx264 -c:a pcm_s16le "
                               "-tag:a 0x7777 -strict -2");
  ASSERT_FALSE(file.empty());
  ASSERT_EQ(play(file), 0);
  ASSERT_TRUE(viewer_.wait_for_end(20s));
  EXPECT_GE(viewer_.positions().size(), 1u);
}

TEST_F(PlaybackTest, ARecordingOfTheEnginePlaysBack) {
  movanx_test::RecordingHarness recorder;
  const auto file = folder_.path() / "recorded.mp4";
  ASSERT_EQ(recorder.start(file, 320, 180, 333'333), 0);
  // 45 pictures at 30 per second are stamped in whole milliseconds, 0, 33, 66 and so on up to
  // 1466, about 1.5 seconds in all.
  for (int frame = 0; frame < 45; ++frame) {
    ASSERT_TRUE(recorder.add_picture(frame * 1000 / 30, 320, 180, movanx_test::make_picture(320, 180, frame)));
  }
  int size = 0;
  // 44100 * 3 / 2 = 66,150 samples give 1.5 seconds of sound, as long as the pictures.
  uint8_t* pcm = movanx_test::make_tone(2, 16, 44100, 0, 44100 * 3 / 2, 440, 0.5, &size);
  ASSERT_EQ(recorder.add_sound(0, pcm, size), 0);
  recorder.stop();
  ASSERT_EQ(play(file, 640, 480), 0);
  EXPECT_EQ(width_, 320);
  // About 1.5 seconds were recorded, and the duration counts whole seconds.
  EXPECT_EQ(duration_, 1);
  ASSERT_TRUE(viewer_.wait_for_end(20s));
  EXPECT_GE(viewer_.positions().size(), 1u);
  EXPECT_EQ(viewer_.display().width, 640);
  EXPECT_EQ(viewer_.display().height, 360);
}

// The tighter side of the box sets the scale, and the width ends as a multiple of 4. For 640 x 480
// in 1920 x 1080 the height limits: 1080 x 640 / 480 = 1440. For 100 x 1000 in 50 x 50 the width
// would be 5 and is lowered to 4, while the height stays 50.
TEST(DisplaySizeTest, FitsTheBoxKeepingTheProportions) {
  struct Case {
    int width, height, box_width, box_height, fitted_width, fitted_height;
  };
  const Case cases[] = {
      {1920, 1080, 640, 480, 640, 360},   {1366, 768, 600, 480, 600, 337},  // no exact fit: 683:384 kept as nearly as pixels allow
      {1366, 768, 1400, 800, 1364, 768},  // exact fit, width lowered to a multiple of 4
      {640, 480, 1920, 1080, 1440, 1080}, {320, 240, 640, 480, 640, 480},  {100, 1000, 50, 50, 4, 50},
  };
  for (const Case& c : cases) {
    const DisplaySize fitted = fit_display_size(c.width, c.height, c.box_width, c.box_height);
    EXPECT_EQ(fitted.width, c.fitted_width) << c.width << "x" << c.height << " in " << c.box_width;
    EXPECT_EQ(fitted.height, c.fitted_height) << c.width << "x" << c.height << " in " << c.box_width;
  }
}

}  // namespace
