// A video track whose first sample comes long after the sound: kept when its encoder had taken
// frames by then, left out when no frame had come at all.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "audio_encoder.h"
#include "media_probe.h"
#include "mp4_writer.h"
#include "recording_session.h"
#include "video_encoder.h"

namespace trl_test {
namespace {

// Encodes three frames and fifteen seconds of sound up front, keeps the encoders' output in
// memory, and then feeds it to an Mp4Writer by hand. Going around the recorder fixes the order in
// which samples reach the file: all the sound first, then the video. Both cases write the same
// data, and only the call to expect_video differs, which decides whether the late video track is
// kept.
constexpr int width = 320;
constexpr int height = 240;
constexpr int fps = 10;
constexpr int sample_rate = 48000;

struct EncodedFrame {
  int64_t timestamp_ms;
  bool key_frame;
  std::vector<std::vector<uint8_t>> payloads;
};

struct EncodedBlock {
  std::vector<uint8_t> config;
  int channels;
  std::vector<uint8_t> block;
  int64_t pts;
  int64_t duration;
};

// x264 owns the payload memory and reuses it on a later encode call, so the bytes are copied into
// vectors here. The user pointer must be the vector given to the encoder's start.
void keep_frame(int, int, bool key_frame, int64_t timestamp_ms, int nal_count, const x264_nal_t* nals, void* user) {
  EncodedFrame frame{timestamp_ms, key_frame, {}};
  for (int i = 0; i < nal_count; ++i)
    frame.payloads.emplace_back(nals[i].p_payload, nals[i].p_payload + nals[i].i_payload);
  static_cast<std::vector<EncodedFrame>*>(user)->push_back(std::move(frame));
}

// Copies the configuration and the block into vectors of their own, so that they outlast the
// callback.
void keep_block(const trl::EncodedAudio& audio, void* user) {
  static_cast<std::vector<EncodedBlock>*>(user)->push_back({{audio.config.begin(), audio.config.end()},
                                                            audio.channels,
                                                            {audio.block.begin(), audio.block.end()},
                                                            audio.pts,
                                                            audio.duration});
}

// Polls once a millisecond and returns false after 60 seconds, so a stuck encoder fails the test
// instead of hanging it.
bool wait_until_ready(const trl::VideoEncoder& encoder) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!encoder.is_ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::vector<EncodedFrame> encoded_frames(TIL_HANDLE til, int count) {
  std::vector<EncodedFrame> frames;
  trl::VideoEncoder encoder;
  if (encoder.start(til, {3, 35}, {0, width, height, fps}, keep_frame, &frames) != TRL_ERROR_NONE) return {};
  for (int i = 0; i < count; ++i) {
    const auto pixels = make_frame(width, height, i);
    // The first wait makes sure the frame is taken and not dropped. The second lets the encoder
    // finish with it before pixels is destroyed at the end of the iteration.
    if (!wait_until_ready(encoder) ||
        encoder.queue(nullptr, {0, 100, 3, 1000 + i * 100, width, height, pixels.data()}) != TRL_ERROR_NONE ||
        !wait_until_ready(encoder)) {
      return {};
    }
  }
  // Frames still held inside the encoder come out during stop, so the vector is complete only
  // afterwards.
  encoder.stop();
  return frames;
}

std::vector<EncodedBlock> encoded_sound(int64_t samples) {
  std::vector<EncodedBlock> blocks;
  trl::AudioEncoder encoder;
  if (encoder.start(pcm_format(1, sample_rate, 16), keep_block, &blocks) != TRL_ERROR_NONE) return {};
  if (encoder.queue(0, make_tone(samples, 1, sample_rate, 16)) != TRL_ERROR_NONE) return {};
  encoder.stop();
  return blocks;
}

TEST(LateVideoTrack, KeptWhenItsEncoderHadTakenFramesAndLeftOutWhenNoneCame) {
  RecordingSession session;
  const auto frames = encoded_frames(session.til, 3);
  ASSERT_EQ(frames.size(), 3u);
  // Well past the time the file waits for a second track before it starts with one.
  const auto blocks = encoded_sound(int64_t(sample_rate) * 15);
  ASSERT_FALSE(blocks.empty());

  struct Case {
    const char* name;
    bool frames_taken;
    bool video_track;
  };
  for (const Case& c : {Case{"frames inside the encoder", true, true}, Case{"no frame taken", false, false}}) {
    const auto file = session.folder / (std::string(c.frames_taken ? "taken" : "none") + ".mp4");
    trl::Mp4Writer writer;
    ASSERT_EQ(writer.create(file.c_str(), fps), TRL_ERROR_NONE) << c.name;
    // Has to come before the sound is written, since the writer decides during those calls whether
    // to go on without a video track.
    if (c.frames_taken) writer.expect_video();
    for (const EncodedBlock& b : blocks) {
      ASSERT_EQ(writer.write_audio({b.config, sample_rate, b.channels}, b.block, b.pts, b.duration), TRL_ERROR_NONE)
          << c.name;
    }
    // The frames are offered in both cases; in the second one they come too late and must neither
    // add a track nor make close fail.
    for (const EncodedFrame& f : frames) {
      // The spans only view the bytes stored in frames, which stays alive through the call.
      std::vector<std::span<const uint8_t>> payloads(f.payloads.begin(), f.payloads.end());
      writer.write_video(f.timestamp_ms, width, height, f.key_frame, payloads);
    }
    EXPECT_TRUE(writer.close()) << c.name;

    EXPECT_EQ(probe_stream(file, 'a').at("codec_name"), "aac") << c.name;
    if (c.video_track) {
      EXPECT_EQ(probe_packets(file, 'v').size(), frames.size()) << c.name;
      EXPECT_EQ(decode_errors(file), "") << c.name;
    } else {
      EXPECT_TRUE(probe_stream(file, 'v').empty()) << c.name;
    }
  }
}

}  // namespace
}  // namespace trl_test
