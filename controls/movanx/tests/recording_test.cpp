// Recordings from generated pictures and sound, read back with ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <movanx/movanx.h>

#include "media_fixtures.h"
#include "recording_harness.h"

namespace {

using movanx_test::make_picture;
using movanx_test::make_solid_picture;
using movanx_test::make_tone;
using movanx_test::RecordingHarness;

// Counted in units of 100 ns: 10,000,000 / 333,333 is about 30 pictures a second.
constexpr int64_t frame_time_30fps = 333'333;

// Pictures at 30 fps and 100 ms of stereo 16-bit sound every 100 ms, for the given length, with the
// time stamps the grabber hands over (each kind from 0).
void record_pattern(RecordingHarness& harness, int width, int height, int milliseconds) {
  // sound_ms is the time stamp of the next sound block, while samples is its position in the tone,
  // which keeps the sine continuous from block to block.
  int64_t sound_ms = 0;
  int64_t samples = 0;
  // Whole milliseconds give the stamps 0, 33, 66, 100 and so on. A length of 2500 yields 75
  // pictures, the last at 2466, because frame 75 falls on 2500 itself.
  for (int frame = 0; frame * 1000 / 30 < milliseconds; ++frame) {
    const int64_t now = frame * 1000 / 30;
    ASSERT_TRUE(harness.add_picture(now, width, height, make_picture(width, height, frame)));
    // Sound catches up with the picture clock: the block for 100 ms goes out right after frame 3.
    // For 2500 ms that makes 25 blocks, stamped 0 to 2400.
    while (sound_ms <= now) {
      int size = 0;
      uint8_t* pcm = make_tone(2, 16, 44100, samples, 4410, 440, 0.5, &size);
      ASSERT_EQ(harness.add_sound(sound_ms, pcm, size), 0);
      samples += 4410;
      sound_ms += 100;
    }
  }
}

// Returns one string per video packet in file order; a leading K marks a key frame.
std::vector<std::string> key_flags(const std::filesystem::path& file) {
  std::istringstream lines(
      trl_test::run_command("ffprobe -v error -select_streams v:0 -show_entries packet=flags "
                            "-of csv=p=0 '" +
                            file.string() + "'"));
  std::vector<std::string> flags;
  for (std::string line; std::getline(lines, line);) flags.push_back(line);
  return flags;
}

class RecordingTest : public ::testing::Test {
 protected:
  // Declared before harness_, so the harness is destroyed first and has stopped recording by the
  // time the folder object goes.
  test_support::TemporaryFolder folder_;
  RecordingHarness harness_;
};

TEST_F(RecordingTest, PicturesAndSoundBecomeHighProfileH264AndAacFromZero) {
  const auto file = folder_.path() / "clip.mp4";
  ASSERT_EQ(harness_.start(file, 320, 240, frame_time_30fps), 0);
  record_pattern(harness_, 320, 240, 2500);
  harness_.stop();

  const auto video = trl_test::probe_stream(file, 'v');
  EXPECT_EQ(video.at("codec_name"), "h264");
  EXPECT_EQ(video.at("profile"), "High");
  EXPECT_EQ(video.at("pix_fmt"), "yuv420p");
  EXPECT_EQ(video.at("width"), "320");
  EXPECT_EQ(video.at("height"), "240");
  // Without B-frames, packets are stored in display order, which the rising time stamps checked
  // below depend on.
  EXPECT_EQ(video.at("has_b_frames"), "0");
  const auto audio = trl_test::probe_stream(file, 'a');
  EXPECT_EQ(audio.at("codec_name"), "aac");
  EXPECT_EQ(audio.at("profile"), "LC");
  EXPECT_NEAR(std::stod(audio.at("bit_rate")), 128000, 20000);

  const auto pictures = trl_test::probe_packets(file, 'v');
  // record_pattern offers 75 pictures here; the bound leaves room for a few missing ones.
  ASSERT_GE(pictures.size(), 70u);
  EXPECT_EQ(pictures.front().pts, 0);
  for (std::size_t i = 1; i < pictures.size(); ++i) EXPECT_GT(pictures[i].pts, pictures[i - 1].pts);
  EXPECT_EQ(video.at("start_time"), "0.000000");
  // The encoder's priming block lies before 0 and the container skips it: the sound starts at 0.
  EXPECT_EQ(audio.at("start_time"), "0.000000");
  const auto sound = trl_test::probe_packets(file, 'a');
  ASSERT_FALSE(sound.empty());
  EXPECT_LE(sound.front().pts, 0);
  // Some packet must begin exactly at 0, so the priming before it fills whole packets and does not
  // shift the audible sound.
  EXPECT_TRUE(std::any_of(sound.begin(), sound.end(), [](const auto& packet) { return packet.pts == 0; }));
  for (std::size_t i = 1; i < sound.size(); ++i) EXPECT_GT(sound[i].pts, sound[i - 1].pts);

  // A key frame opens every second of pictures at 30 fps.
  const auto flags = key_flags(file);
  // Checks both directions: packets 0, 30 and 60 must be key frames and no other packet may be
  // one.
  for (std::size_t i = 0; i < flags.size(); ++i) EXPECT_EQ(flags[i][0] == 'K', i % 30 == 0) << "packet " << i;
  EXPECT_EQ(trl_test::decode_errors(file), "");
}

// A width of 1366 takes 4098 bytes plus 2 of padding per row. Code that ignored the padding would
// drift 2 bytes further on each row, which shows most at the bottom of the picture.
TEST_F(RecordingTest, PaddedRowsAndOtherSizesReachTheFileUnskewed) {
  const auto file = folder_.path() / "wide.mp4";
  // Zero channels asks for a recording without sound; the empty audio probe below confirms it.
  ASSERT_EQ(harness_.start(file, 1366, 768, frame_time_30fps, 0), 0);
  ASSERT_TRUE(harness_.add_picture(0, 1366, 768, make_solid_picture(1366, 768, 255, 0, 0)));
  // A picture of another size must be scaled to the 1366 x 768 chosen at the start, as the size
  // check on both decoded frames shows.
  ASSERT_TRUE(harness_.add_picture(40, 640, 360, make_solid_picture(640, 360, 0, 0, 255)));
  harness_.stop();
  EXPECT_EQ(trl_test::probe_stream(file, 'a').size(), 0u);
  for (int index = 0; index < 2; ++index) {
    const auto rgb = trl_test::decoded_frame_rgb(file, index);
    ASSERT_EQ(rgb.size(), std::size_t(1366 * 768 * 3));
    // The bottom-right pixel shows the colour: rows of any width land without skew.
    const uint8_t* corner = rgb.data() + (767 * 1366 + 1360) * 3;
    if (index == 0) {
      // Pictures go in as blue, green, red but are decoded as red, green, blue, so the blue first
      // picture shows up in corner[2]. The limits are loose because the encoding is lossy.
      EXPECT_LT(corner[0], 40);
      EXPECT_GT(corner[2], 200);
    } else {
      EXPECT_GT(corner[0], 200);
      EXPECT_LT(corner[2], 40);
    }
  }
}

TEST_F(RecordingTest, SoundOfEveryFormatKeepsItsLengthToneAndLevel) {
  struct Case {
    int channels;
    int bits;
    int rate;
  };
  // All cases run on one harness, so this also covers starting a new recording on an engine that
  // has just stopped one.
  for (const Case c : {Case{1, 8, 44100}, Case{1, 16, 48000}, Case{2, 8, 48000}, Case{2, 16, 44100}, Case{1, 16, 44100},
                       Case{2, 16, 48000}, Case{1, 8, 48000}, Case{2, 8, 44100}}) {
    SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.bits << " bit " << c.rate);
    const auto file = folder_.path() / "sound.mp4";
    ASSERT_EQ(harness_.start(file, 64, 64, frame_time_30fps, c.channels, c.bits, c.rate), 0);
    ASSERT_TRUE(harness_.add_picture(0, 64, 64, make_picture(64, 64, 0)));
    // 1.5 s in uneven packets, so that frames span packet borders.
    const int total = c.rate * 3 / 2;
    for (int sent = 0, packet = 0; sent < total; ++packet) {
      // Packets cycle through 1234, 1345, 1456, 1567 and 1678 samples, none a multiple of the 1024
      // samples in an AAC frame; the last is cut to what remains.
      const int samples = std::min(total - sent, 1234 + 111 * (packet % 5));
      int size = 0;
      uint8_t* pcm = make_tone(c.channels, c.bits, c.rate, sent, samples, 1000, 0.5, &size);
      // The stamp follows from the samples already sent: after 1234 samples at 44,100 Hz it is 27
      // ms.
      ASSERT_EQ(harness_.add_sound(sent * 1000 / c.rate, pcm, size), 0);
      sent += samples;
    }
    harness_.stop();
    const auto samples = trl_test::decoded_audio(file);
    const auto probed = trl_test::probe_stream(file, 'a');
    const int channels = std::stoi(probed.at("channels"));
    EXPECT_EQ(channels, c.channels);
    EXPECT_EQ(probed.at("sample_rate"), std::to_string(c.rate));
    const double frames = double(samples.size()) / channels;
    // The tolerance is one AAC frame, since the encoder works in whole frames.
    EXPECT_NEAR(frames, total, 1024);
    // Level and tone from the middle of the first channel: RMS of a 0.5 sine, 1,000 Hz zero crossings.
    double square = 0;
    int crossings = 0;
    // Measures exactly one second, from 0.25 s to 1.25 s, away from both ends of the sound.
    const int from = c.rate / 4;
    const int to = c.rate * 5 / 4;
    for (int i = from; i < to; ++i) {
      const double v = samples[std::size_t(i) * channels] / 32768.0;
      square += v * v;
      if (i > from && (samples[std::size_t(i - 1) * channels] < 0) != (v < 0)) ++crossings;
    }
    // The RMS of a sine is its amplitude divided by the square root of 2, here about 0.354.
    EXPECT_NEAR(std::sqrt(square / (to - from)), 0.5 / std::sqrt(2.0), 0.03);
    // A sine crosses zero twice per period, so 1,000 Hz gives 2,000 crossings in the measured
    // second.
    EXPECT_NEAR(crossings, 2000, 10);
    std::filesystem::remove(file);
  }
}

TEST_F(RecordingTest, BusyEncoderRefusesTheNextPictureButTakesSound) {
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Only the first call of the hook may block and signal; a second set_value on the same promise
  // would throw.
  std::atomic<bool> first = true;
  harness_.engine.set_video_encode_hook([&] {
    if (first.exchange(false)) {
      entered.set_value();
      released.wait();
    }
  });
  const auto file = folder_.path() / "busy.mp4";
  ASSERT_EQ(harness_.start(file, 64, 64, frame_time_30fps), 0);
  // Calls the engine directly because add_picture would keep retrying while the encoder is busy
  // and hide the refusal tested here.
  ASSERT_EQ(harness_.engine.TransferPacket(0, 0, 0, 64, 64, make_picture(64, 64, 0)), 0);
  // Waits until the encoder is held inside the hook. Offering the second picture earlier would
  // make the result depend on timing.
  entered.get_future().wait();
  uint8_t* second = make_picture(64, 64, 1);
  EXPECT_EQ(harness_.engine.TransferPacket(0, 33, 0, 64, 64, second), -39);
  std::free(second);  // refused: still the caller's
  int size = 0;
  uint8_t* pcm = make_tone(2, 16, 44100, 0, 44100, 440, 0.5, &size);
  EXPECT_EQ(harness_.add_sound(0, pcm, size), 0);
  // Must come before stop, which has to finish the picture still held in the hook.
  release.set_value();
  harness_.stop();
  EXPECT_EQ(trl_test::probe_packets(file, 'v').size(), 1u);
  EXPECT_NEAR(double(trl_test::decoded_audio(file).size()) / 2, 44100, 1024);
}

TEST_F(RecordingTest, ProgressOncePerNewWholeSecondOfPictures) {
  const auto file = folder_.path() / "progress.mp4";
  ASSERT_EQ(harness_.start(file, 64, 64, frame_time_30fps), 0);
  // Only 1000, 2300 and 3000 enter a new whole second; 999 is still in second 0, and 1400 and 1999
  // add nothing to second 1.
  for (int64_t ms : {0, 500, 999, 1000, 1400, 1999, 2300, 3000}) {
    ASSERT_TRUE(harness_.add_picture(ms, 64, 64, make_picture(64, 64, int(ms))));
  }
  int size = 0;
  // Five seconds of sound outlast the three of pictures, so a report driven by sound would raise
  // the count above three.
  uint8_t* pcm = make_tone(2, 16, 44100, 0, 44100 * 5, 440, 0.5, &size);
  ASSERT_EQ(harness_.add_sound(0, pcm, size), 0);
  harness_.stop();
  const auto reports = harness_.progress();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].seconds, 1);
  EXPECT_EQ(reports[1].seconds, 2);
  EXPECT_EQ(reports[2].seconds, 3);
  EXPECT_GT(reports[0].bytes, 0);
  EXPECT_GT(reports[1].bytes, reports[0].bytes);
  EXPECT_GT(reports[2].bytes, reports[1].bytes);
}

TEST_F(RecordingTest, FailedStartsLeaveNoFileAndKeepAnOldOne) {
  const auto unknown = folder_.path() / "clip.unknownext";
  EXPECT_EQ(harness_.start(unknown, 64, 64, frame_time_30fps), -20);
  EXPECT_FALSE(std::filesystem::exists(unknown));

  // The parent folder does not exist, which gives a different code from the unknown extension
  // above.
  EXPECT_EQ(harness_.start(folder_.path() / "missing" / "clip.mp4", 64, 64, frame_time_30fps), -21);

  const auto existing = folder_.path() / "kept.mp4";
  std::ofstream(existing) << "an older recording";
  EXPECT_EQ(harness_.start(existing, 0, 0, frame_time_30fps), -13);
  EXPECT_EQ(test_support::read_file(existing), "an older recording");
  // kept.mp4 is the only entry, so none of the failed starts left a partial or temporary file
  // behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1);

  // While a recording runs the old file stays too, until the new one is complete.
  ASSERT_EQ(harness_.start(existing, 64, 64, frame_time_30fps), 0);
  ASSERT_TRUE(harness_.add_picture(0, 64, 64, make_picture(64, 64, 0)));
  EXPECT_EQ(test_support::read_file(existing), "an older recording");
  harness_.stop();
  // After stop the same path holds the new recording with its single picture, and the count below
  // shows that no working file remains beside it.
  EXPECT_EQ(trl_test::probe_packets(existing, 'v').size(), 1u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1);
}

TEST_F(RecordingTest, EverythingAcceptedBeforeStopIsInTheFileAndLaterPacketsAreRefused) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Every encode call waits here until release, so the sound below is handed over while the
  // picture is still unfinished.
  harness_.engine.set_video_encode_hook([&] { released.wait(); });
  const auto file = folder_.path() / "queued.mp4";
  ASSERT_EQ(harness_.start(file, 64, 64, 0), 0);
  ASSERT_EQ(harness_.engine.TransferPacket(0, 0, 0, 64, 64, make_picture(64, 64, 0)), 0);
  // Ten blocks of 4410 samples make 44,100, the one second of sound expected in the file.
  for (int i = 0; i < 10; ++i) {
    int size = 0;
    uint8_t* pcm = make_tone(2, 16, 44100, i * 4410, 4410, 440, 0.5, &size);
    ASSERT_EQ(harness_.add_sound(i * 100, pcm, size), 0);
  }
  // Stop runs on its own thread because it may wait for the held picture, and this thread has to
  // release it. Whichever of the two happens first, the file must come out the same.
  std::thread stopper([&] { harness_.stop(); });
  release.set_value();
  stopper.join();
  // A refused packet remains the caller's, so the test frees it itself.
  uint8_t* late = make_picture(64, 64, 1);
  EXPECT_NE(harness_.engine.TransferPacket(0, 500, 0, 64, 64, late), 0);
  std::free(late);
  EXPECT_EQ(trl_test::probe_packets(file, 'v').size(), 1u);
  EXPECT_NEAR(double(trl_test::decoded_audio(file).size()) / 2, 44100, 1024);
  // An unknown frame time records at 30 fps.
  EXPECT_EQ(trl_test::probe_stream(file, 'v').at("r_frame_rate"), "30/1");
  EXPECT_EQ(trl_test::decode_errors(file), "");
}

}  // namespace
