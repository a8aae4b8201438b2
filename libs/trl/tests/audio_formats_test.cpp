// Microphone formats: every one the recorder takes comes out whole, at its own rate, at the right level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "media_probe.h"
#include "recording_session.h"

namespace trl_test {
namespace {

double rms(const std::vector<int16_t>& samples) {
  double sum = 0;
  for (const int16_t sample : samples) sum += double(sample) * sample;
  return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

TEST(AudioFormats, MonoAndStereoAtEveryDepthAndCommonRates) {
  const struct {
    int channels;
    int rate;
    int bits;
    std::size_t piece;  // bytes per hand-over, split across samples where it can be
  } cases[] = {
      {1, 44100, 16, 777}, {2, 44100, 16, 4410 * 4}, {2, 48000, 16, 1001}, {1, 48000, 8, 333},
      {2, 22050, 8, 1023}, {1, 16000, 16, 640},      {2, 48000, 32, 999},
  };
  for (const auto& c : cases) {
    const std::string name =
        std::to_string(c.channels) + "ch " + std::to_string(c.rate) + " Hz " + std::to_string(c.bits) + " bit";
    RecordingSession session;
    const auto file = session.folder / "sound.mp4";
    const int64_t samples = c.rate * 3 / 2 + 17;
    ASSERT_EQ(session.start(file, {0, 160, 120, 10}, pcm_format(c.channels, c.rate, c.bits)), TRL_ERROR_NONE) << name;
    ASSERT_EQ(session.record_sound(make_tone(samples, c.channels, c.rate, c.bits), c.piece), TRL_ERROR_NONE) << name;
    session.stop();

    const auto stream = probe_stream(file, 'a');
    ASSERT_FALSE(stream.empty()) << name;
    EXPECT_EQ(stream.at("sample_rate"), std::to_string(c.rate)) << name;
    EXPECT_EQ(stream.at("channels"), std::to_string(c.channels)) << name;
    EXPECT_EQ(stream.at("time_base"), "1/" + std::to_string(c.rate)) << name;
    const auto blocks = probe_packets(file, 'a');
    ASSERT_FALSE(blocks.empty()) << name;
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
      ASSERT_EQ(blocks[i].duration, 1024) << name << " block " << i;
      ASSERT_EQ(blocks[i + 1].pts - blocks[i].pts, 1024) << name << " block " << i;
    }
    EXPECT_EQ(decode_errors(file), "") << name;

    const auto decoded = decoded_audio(file);
    EXPECT_NEAR(double(decoded.size() / c.channels), double(samples), 1024.0) << name;
    // A sine at half of full scale: a sign or width mix-up in the conversion shows at once.
    EXPECT_NEAR(rms(decoded), 0.5 / std::sqrt(2.0) * 32767, 1500.0) << name;
  }
}

}  // namespace
}  // namespace trl_test
