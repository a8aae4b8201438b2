// Media information and single MJPEG frames, checked against ffprobe and djpeg.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "media_fixtures.h"
#include "tavo_ffmpeg.h"

namespace {

using movanx_test::make_media;
using movanx_test::test_pattern_arguments;

// Checks GetMediaInfo and DecodeMjpeg of TavoFFmpeg on small files that ffmpeg makes in a scratch
// folder. Sizes are compared with what ffprobe reports, and a decoded picture with the output of
// djpeg. GetMediaInfo returns 0 or a negative code and fills its outputs on success, while the
// static DecodeMjpeg hands back a BGR buffer that the caller must release with free. The fixture
// gives each test its own folder and engine.
class MediaInfoTest : public ::testing::Test {
 protected:
  test_support::TemporaryFolder folder_;
  TavoFFmpeg engine_;
};

TEST_F(MediaInfoTest, AgreesWithFfprobe) {
  struct Case {
    const char* name;
    int width;
    int height;
  };
  for (const Case& c : {Case{"clip.mp4", 320, 240}, Case{"clip.mkv", 176, 144}}) {
    const auto file = make_media(folder_.path() / c.name, test_pattern_arguments(c.width, c.height, 3, 10));
    ASSERT_FALSE(file.empty()) << c.name;
    const auto probed = trl_test::probe_stream(file, 'v');
    int width = 0;
    int height = 0;
    int seconds = 0;
    ASSERT_EQ(engine_.GetMediaInfo(file.c_str(), &width, &height, &seconds), 0) << c.name;
    EXPECT_EQ(std::to_string(width), probed.at("width"));
    EXPECT_EQ(std::to_string(height), probed.at("height"));
    EXPECT_EQ(seconds, 3) << c.name;
  }
}

TEST_F(MediaInfoTest, UnknownDurationGivesMinusOne) {
  // A raw H.264 stream has no container around it to state a duration, so the call succeeds with
  // the size and reports -1 for the seconds.
  const auto file = make_media(folder_.path() / "raw.h264",
                               "-f lavfi -i testsrc2=size=160x120:rate=10:duration=2 -c:v libx264 -f h264");
  ASSERT_FALSE(file.empty());
  int width = 0;
  int height = 0;
  int seconds = 0;
  ASSERT_EQ(engine_.GetMediaInfo(file.c_str(), &width, &height, &seconds), 0);
  EXPECT_EQ(width, 160);
  EXPECT_EQ(height, 120);
  EXPECT_EQ(seconds, -1);
}

TEST_F(MediaInfoTest, FailuresByCode) {
  const auto audio_only =
      make_media(folder_.path() / "sound.m4a", "-f lavfi -i sine=frequency=440:duration=1 -c:a aac");
  ASSERT_FALSE(audio_only.empty());
  const auto garbage = folder_.path() / "garbage.mp4";
  std::ofstream(garbage) << "not a video at all";
  // The marker 7 shows that none of the three failing calls below touches the width or the
  // seconds.
  int width = 7;
  int height = 7;
  int seconds = 7;
  // The sound file opens but has no video stream, which gives -30. A missing file and one that is
  // not media both give -10.
  EXPECT_EQ(engine_.GetMediaInfo(audio_only.c_str(), &width, &height, &seconds), -30);
  EXPECT_EQ(engine_.GetMediaInfo((folder_.path() / "missing.mp4").c_str(), &width, &height, &seconds), -10);
  EXPECT_EQ(engine_.GetMediaInfo(garbage.c_str(), &width, &height, &seconds), -10);
  EXPECT_EQ(width, 7);
  EXPECT_EQ(seconds, 7);
}

TEST_F(MediaInfoTest, MjpegFrameMatchesDjpeg) {
  const auto jpeg = make_media(folder_.path() / "frame.jpg",
                               "-f lavfi -i testsrc2=size=320x180:rate=1 -frames:v 1 -pix_fmt yuvj422p");
  ASSERT_FALSE(jpeg.empty());
  const std::string bytes = test_support::read_file(jpeg);
  uint8_t* bgr = nullptr;
  ASSERT_EQ(TavoFFmpeg::DecodeMjpeg(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()), 320, 180, &bgr),
            0);
  const std::string ppm = trl_test::run_command("djpeg -pnm '" + jpeg.string() + "'");
  // Strictly greater, because a header must precede the 172,800 bytes of pixels; this also catches
  // a djpeg run that produced nothing.
  ASSERT_GT(ppm.size(), std::size_t(320 * 180 * 3));
  // Counting back from the end finds the pixels without parsing the PNM header.
  const auto* rgb = reinterpret_cast<const uint8_t*>(ppm.data() + ppm.size() - 320 * 180 * 3);
  long total_difference = 0;
  for (int y = 0; y < 180; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint8_t* ours = bgr + y * 960 + x * 3;  // 320 x 3 is already a multiple of 4
      const uint8_t* theirs = rgb + (y * 320 + x) * 3;
      // Ours is blue, green, red and djpeg's is red, green, blue, so channel 0 here meets channel
      // 2 there.
      for (int c = 0; c < 3; ++c) total_difference += std::abs(int(ours[c]) - int(theirs[2 - c]));
    }
  }
  std::free(bgr);
  // Two decoders need not round alike, so the mean difference per channel is held below 3 of 255
  // instead of asking for equal bytes.
  EXPECT_LT(double(total_difference) / (320 * 180 * 3), 3.0);
}

TEST_F(MediaInfoTest, GarbageMjpegGivesNoPicture) {
  const uint8_t garbage[] = {0xFF, 0xD8, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0xFF, 0xD9};
  // A non-null start value proves that the failing call itself sets the pointer to null.
  uint8_t* bgr = reinterpret_cast<uint8_t*>(1);
  const int result = TavoFFmpeg::DecodeMjpeg(garbage, sizeof garbage, 64, 64, &bgr);
  EXPECT_TRUE(result == -37 || result == -38) << result;
  EXPECT_EQ(bgr, nullptr);
}

TEST_F(MediaInfoTest, MjpegRowsArePaddedToFourBytes) {
  // The file is 34 pixels wide but 33 are asked for below, which gives rows that need padding.
  const auto jpeg = make_media(folder_.path() / "odd.jpg", "-f lavfi -i color=c=red:size=34x10 -frames:v 1");
  ASSERT_FALSE(jpeg.empty());
  const std::string bytes = test_support::read_file(jpeg);
  uint8_t* bgr = nullptr;
  ASSERT_EQ(TavoFFmpeg::DecodeMjpeg(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()), 33, 10, &bgr),
            0);
  // 33 x 3 = 99 bytes of pixels, rows of 100: the last row's last pixel is red at 9 x 100 + 32 x 3.
  const uint8_t* last = bgr + 9 * 100 + 32 * 3;
  // Unpadded rows would end the picture at byte 990, before offset 996 read here. The limits leave
  // room for JPEG loss in a pixel that should be pure red.
  EXPECT_LT(last[0], 30);
  EXPECT_GT(last[2], 220);
  std::free(bgr);
}

}  // namespace
