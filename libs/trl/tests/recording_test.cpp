// Whole recordings read back with ffprobe and ffmpeg: tracks, timing, progress and a second recording.
#include <gtest/gtest.h>

#include <string>

#include "media_probe.h"
#include "recording_session.h"

namespace trl_test {
namespace {

// Records whole files through RecordingSession and checks their tracks, sample times and progress
// reports. The tests start a recording, feed it, stop it and only then look at the results,
// because stop is what completes the file. Stamps go in as milliseconds, while packet times come
// back in the track's own time base and are compared through ticks_per_second. In the file and in
// the reports, time counts from the start of the recording and not from the stamps' own origin.
constexpr int width = 320;
constexpr int height = 240;
constexpr int fps = 10;

// The time base is a fraction such as 1/90000, and the part after the slash is the ticks per
// second as long as the numerator is 1.
int64_t ticks_per_second(const std::map<std::string, std::string>& stream) {
  const std::string& base = stream.at("time_base");
  return std::stoll(base.substr(base.find('/') + 1));
}

TEST(Recording, FramesAndSoundBecomeHighProfileAndLowComplexityTracksWithTheirOwnTiming) {
  RecordingSession session;
  const auto file = session.folder / "take.mp4";
  constexpr int sample_rate = 44100;
  // 88200 + 333 = 88533 samples are 86 full AAC frames of 1024 and 469 samples more, so the sound
  // ends inside a frame.
  constexpr int64_t samples = sample_rate * 2 + 333;
  ASSERT_EQ(session.start(file, {0, width, height, fps}, pcm_format(2, sample_rate, 16)), TRL_ERROR_NONE);
  // Pieces that split samples and never line up with the encoder's frames.
  ASSERT_EQ(session.record_sound(make_tone(samples, 2, sample_rate, 16), 1001), TRL_ERROR_NONE);
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(session.record_frame(make_frame(width, height, i), width, height, 5000 + i * 100), TRL_ERROR_NONE);
  }
  session.stop();

  const auto video = probe_stream(file, 'v');
  ASSERT_FALSE(video.empty());
  EXPECT_EQ(video.at("codec_name"), "h264");
  EXPECT_EQ(video.at("profile"), "High");
  EXPECT_EQ(video.at("width"), std::to_string(width));
  EXPECT_EQ(video.at("height"), std::to_string(height));
  const auto audio = probe_stream(file, 'a');
  ASSERT_FALSE(audio.empty());
  EXPECT_EQ(audio.at("codec_name"), "aac");
  EXPECT_EQ(audio.at("profile"), "LC");
  EXPECT_EQ(audio.at("sample_rate"), std::to_string(sample_rate));
  EXPECT_EQ(audio.at("channels"), "2");

  const auto frames = probe_packets(file, 'v');
  ASSERT_EQ(frames.size(), 20u);
  // The stamps are 100 ms apart, which is exactly one frame at 10 fps, so each frame should last
  // this many ticks.
  const int64_t frame_ticks = ticks_per_second(video) / fps;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // The first stamp is 5000, yet the track has to begin at 0.
    EXPECT_EQ(frames[i].pts, int64_t(i) * frame_ticks) << "frame " << i;
    // This includes the last frame, which has no successor to measure against and still has to
    // last one frame.
    EXPECT_EQ(frames[i].duration, frame_ticks) << "frame " << i;
  }
  const auto blocks = probe_packets(file, 'a');
  ASSERT_FALSE(blocks.empty());
  for (std::size_t i = 1; i < blocks.size(); ++i) EXPECT_GT(blocks[i].pts, blocks[i - 1].pts);
  // The last block is left out, as it may be shorter than a full AAC frame.
  for (std::size_t i = 0; i + 1 < blocks.size(); ++i) EXPECT_EQ(blocks[i].duration, 1024);

  EXPECT_EQ(decode_errors(file), "");
  // Halved because the two channels are interleaved; the tolerance is one AAC frame.
  EXPECT_NEAR(double(decoded_audio(file).size() / 2), double(samples), 1024.0);

  const auto reports = session.reports();
  ASSERT_EQ(reports.size(), 20u);
  EXPECT_EQ(reports.front().elapsed_ms, 0);
  // Report 10 belongs to stamp 5000 + 10 * 100 = 6000, which is 1000 ms after the first frame.
  EXPECT_EQ(reports[10].elapsed_ms, 1000);
  for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i].bytes_written, reports[i - 1].bytes_written);
}

TEST(Recording, EverySampleLastsUntilTheNextFrame) {
  RecordingSession session;
  const auto file = session.folder / "uneven.mp4";
  ASSERT_EQ(session.start(file, {0, width, height, fps}, pcm_format(1, 48000, 16)), TRL_ERROR_NONE);
  for (const int64_t stamp : {1000, 1040, 1100}) {
    ASSERT_EQ(session.record_frame(make_frame(width, height, int(stamp)), width, height, stamp), TRL_ERROR_NONE);
  }
  session.stop();

  const auto video = probe_stream(file, 'v');
  ASSERT_FALSE(video.empty());
  // Exact only when the ticks per second are a multiple of 1000. At 90000 it gives 90, so the gaps
  // of 40 and 60 ms between the stamps become 3600 and 5400 ticks.
  const int64_t per_ms = ticks_per_second(video) / 1000;
  const auto frames = probe_packets(file, 'v');
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].pts, 0);
  EXPECT_EQ(frames[0].duration, 40 * per_ms);
  EXPECT_EQ(frames[1].pts, 40 * per_ms);
  EXPECT_EQ(frames[1].duration, 60 * per_ms);
  // Only the start of the last frame is checked, since no later stamp defines how long it lasts.
  EXPECT_EQ(frames[2].pts, 100 * per_ms);
  EXPECT_TRUE(probe_stream(file, 'a').empty()) << "no sound was given, so there is no sound track";
  EXPECT_EQ(decode_errors(file), "");
}

// What a camera without a microphone hands over: no sound format at all.
TEST(Recording, NoSoundFormatGivesAPicturesOnlyFileThatRefusesSound) {
  RecordingSession session;
  const auto file = session.folder / "silent.mp4";
  ASSERT_EQ(session.start(file, {0, width, height, fps}, TDL_AUDIO_FORMAT{}), TRL_ERROR_NONE);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(session.record_frame(make_frame(width, height, i), width, height, 1000 + 100 * i), TRL_ERROR_NONE);
  }
  // Any error code will do. The refusal must not disturb the recording, whose three frames are
  // still expected below.
  EXPECT_NE(session.record_sound(make_tone(4800, 1, 48000, 16), 4096), TRL_ERROR_NONE);
  session.stop();
  EXPECT_EQ(probe_packets(file, 'v').size(), 3u);
  EXPECT_TRUE(probe_stream(file, 'a').empty());
  EXPECT_EQ(decode_errors(file), "");
}

TEST(Recording, FramesStampedZeroDoNotBecomeTheProgressReference) {
  RecordingSession session;
  ASSERT_EQ(session.start(session.folder / "zero.mp4", {0, width, height, fps}, pcm_format(1, 48000, 16)),
            TRL_ERROR_NONE);
  for (const int64_t stamp : {0, 0, 700, 900}) {
    ASSERT_EQ(session.record_frame(make_frame(width, height, int(stamp)), width, height, stamp), TRL_ERROR_NONE);
  }
  session.stop();
  const auto reports = session.reports();
  ASSERT_EQ(reports.size(), 4u);
  // The first stamp other than zero becomes the reference: 700 - 700 = 0 here, and 900 - 700 = 200
  // for the next report.
  EXPECT_EQ(reports[2].elapsed_ms, 0);
  EXPECT_EQ(reports[3].elapsed_ms, 200);
}

TEST(Recording, OneHandleRecordsTwoFilesInARow) {
  RecordingSession session;
  for (const char* name : {"first.mp4", "second.mp4"}) {
    const auto file = session.folder / name;
    ASSERT_EQ(session.start(file, {0, width, height, fps}, pcm_format(1, 22050, 16)), TRL_ERROR_NONE);
    // The stamps start from 0 again for the second file, so nothing from the first recording's
    // timing may carry over.
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(session.record_frame(make_frame(width, height, i), width, height, 100 * i), TRL_ERROR_NONE);
    }
    session.stop();
    EXPECT_EQ(probe_packets(file, 'v').size(), 3u) << name;
    EXPECT_EQ(decode_errors(file), "") << name;
  }
}

TEST(Recording, SoundWithoutFramesGivesASoundOnlyFile) {
  RecordingSession session;
  const auto file = session.folder / "sound.mp4";
  ASSERT_EQ(session.start(file, {0, width, height, fps}, pcm_format(1, 48000, 16)), TRL_ERROR_NONE);
  // 48000 samples of 2 bytes are 96000 bytes, handed over as 23 pieces of 4096 and a last one of
  // 1792.
  ASSERT_EQ(session.record_sound(make_tone(48000, 1, 48000, 16), 4096), TRL_ERROR_NONE);
  session.stop();
  EXPECT_TRUE(probe_stream(file, 'v').empty());
  EXPECT_EQ(probe_stream(file, 'a').at("codec_name"), "aac");
  // One channel, so the number of decoded values is already the number of samples.
  EXPECT_NEAR(double(decoded_audio(file).size()), 48000.0, 1024.0);
}

}  // namespace
}  // namespace trl_test
