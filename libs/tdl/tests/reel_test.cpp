// The frames a mode of the virtual camera plays: its pictures, their order and times, and the
// pictures kept for one frame size.
#include "virtual/pages.h"

#include <test_support/files.h>
#include <test_support/temporary_folder.h>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <filesystem>
#include <vector>

using namespace tdl;
using namespace tdl::virtualcam;
namespace fs = std::filesystem;

namespace {

// Builds flat grey JPEG pictures in a temporary folder, has make_reel turn them and a parsed
// script into frames, and checks which frames come out and when they play. Distinct shades let a
// picture be recognised after scaling or conversion, while one that already has the frame's size
// is compared byte for byte. Frame times are running totals, and lookups past the last one wrap
// around.
std::string grey_jpeg(Size size, int shade) {
  std::vector<unsigned char> rgb(size_t(size.width) * size_t(size.height) * 3, static_cast<unsigned char>(shade));
  tjhandle encoder = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long length = 0;
  EXPECT_EQ(tjCompress2(encoder, rgb.data(), size.width, 0, size.height, TJPF_RGB, &jpeg, &length, TJSAMP_420, 90, 0),
            0);
  // The library allocated the JPEG buffer, so the bytes are copied before tjFree releases it.
  std::string bytes(reinterpret_cast<const char*>(jpeg), length);
  tjFree(jpeg);
  tjDestroy(encoder);
  return bytes;
}

std::string write_picture(const fs::path& file, Size size, int shade) {
  // Makes the parent folder first, so that a picture can be placed in a size folder such as
  // 640x480 that does not exist yet.
  fs::create_directories(file.parent_path());
  std::string bytes = grey_jpeg(size, shade);
  EXPECT_TRUE(test_support::write_file(file, bytes));
  return bytes;
}

// The grey of a frame's pixel, and the frame's size.
struct Decoded {
  Size size;
  std::vector<unsigned char> rgb;
  // Takes the green byte, offset 1 of the three in a pixel. In a grey picture the channels are
  // nearly equal, so one is enough.
  int grey(int x, int y) const { return rgb[(size_t(y) * size_t(size.width) + size_t(x)) * 3 + 1]; }
};

Decoded decode(const std::string& jpeg) {
  Decoded frame;
  tjhandle decoder = tjInitDecompress();
  int subsampling = 0, colorspace = 0;
  auto* data = reinterpret_cast<const unsigned char*>(jpeg.data());
  EXPECT_EQ(
      tjDecompressHeader3(decoder, data, jpeg.size(), &frame.size.width, &frame.size.height, &subsampling, &colorspace),
      0);
  // The header has to be read first, because the size of the pixel buffer depends on it.
  frame.rgb.resize(size_t(frame.size.width) * size_t(frame.size.height) * 3);
  EXPECT_EQ(
      tjDecompress2(decoder, data, jpeg.size(), frame.rgb.data(), frame.size.width, 0, frame.size.height, TJPF_RGB, 0),
      0);
  tjDestroy(decoder);
  return frame;
}

// Which of the reel's frames plays at the time.
size_t index_at(const Reel& reel, int64_t at) { return size_t(&reel.frame_at(at) - reel.frames.data()); }

VirtualScript script_of(const std::string& text) {
  std::string error;
  auto script = parse_script(text, error);
  EXPECT_TRUE(script) << error;
  // A script that does not parse is recorded as a failure, and the test goes on with an empty
  // script.
  return script.value_or(VirtualScript{});
}

}  // namespace

TEST(TdlVirtualReel, ShowLinesPlayTheirPicturesInOrderForTheirTimes) {
  test_support::TemporaryFolder folder;
  const std::string dark = write_picture(folder.path() / "a.jpg", {640, 480}, 50);
  const std::string light = write_picture(folder.path() / "b.jpg", {640, 480}, 200);
  Reel reel;
  ASSERT_EQ(make_reel(folder.path(), script_of("show b.jpg 100\nshow missing.jpg 50\nshow a.jpg 300\n"), kFourccMjpg,
                      {640, 480}, reel),
            0);
  // A picture of the frame's size goes out as it is; the missing one is passed over.
  ASSERT_EQ(reel.frames.size(), 2u);
  EXPECT_TRUE(reel.frames[0] == light);
  EXPECT_TRUE(reel.frames[1] == dark);
  // Ends add up over the frames kept: 100, then 100 + 300 = 400. The 50 of the missing picture is
  // not counted.
  EXPECT_EQ(reel.ends, (std::vector<int64_t>{100, 400}));
  // Times wrap at 400: 850 is 50 into the third round and shows frame 0, 1300 is 100 into the
  // fourth and shows frame 1. An end time already belongs to the next frame.
  const std::pair<int64_t, size_t> times[] = {{0, 0}, {99, 0}, {100, 1}, {399, 1}, {400, 0}, {850, 0}, {1300, 1}};
  for (auto [at, expected] : times) EXPECT_EQ(index_at(reel, at), expected) << at;
  // Where the next file moves the play list to: the start of the following showing, the reel repeating.
  const std::pair<int64_t, int64_t> next[] = {{0, 100}, {99, 100}, {100, 400}, {399, 400}, {400, 500}, {1300, 1600}};
  // For 1300 the round began at 1200 and frame 1 is playing, so the next start is 1200 + 400 =
  // 1600.
  for (auto [at, expected] : next) EXPECT_EQ(reel.next_start(at), expected) << at;
}

TEST(TdlVirtualReel, WithoutShowLinesEveryPictureByNameForThePageTime) {
  test_support::TemporaryFolder folder;
  // Written in reverse order, so the result must come from sorting by name. The endings .jpeg and
  // .JPG both have to count as pictures.
  const std::string second = write_picture(folder.path() / "2.jpeg", {640, 480}, 120);
  const std::string first = write_picture(folder.path() / "1.JPG", {640, 480}, 60);
  test_support::write_file(folder.path() / "notes.txt", "not a picture");
  test_support::write_file(folder.path() / "3.jpg", "not a JPEG either");
  Reel reel;
  ASSERT_EQ(make_reel(folder.path(), script_of("page 700\n"), kFourccMjpg, {640, 480}, reel), 0);
  ASSERT_EQ(reel.frames.size(), 2u);
  EXPECT_TRUE(reel.frames[0] == first);
  EXPECT_TRUE(reel.frames[1] == second);
  EXPECT_EQ(reel.ends, (std::vector<int64_t>{700, 1400}));
}

TEST(TdlVirtualReel, AFolderNamedAfterTheFrameSizeHoldsThatModesPictures) {
  test_support::TemporaryFolder folder;
  write_picture(folder.path() / "page.jpg", {320, 400}, 60);
  const std::string own = write_picture(folder.path() / "640x480" / "page.jpg", {640, 480}, 180);
  const VirtualScript script = script_of("show page.jpg 1000\n");

  Reel sized;
  ASSERT_EQ(make_reel(folder.path(), script, kFourccMjpg, {640, 480}, sized), 0);
  ASSERT_EQ(sized.frames.size(), 1u);
  // The 320x400 page in the folder above has the same name but is passed over for this frame size.
  EXPECT_TRUE(sized.frames[0] == own);

  // Another size lays the folder's own picture, aspect kept, on the dark desk.
  Reel laid;
  ASSERT_EQ(make_reel(folder.path(), script, kFourccMjpg, {1280, 720}, laid), 0);
  ASSERT_EQ(laid.frames.size(), 1u);
  const Decoded frame = decode(laid.frames[0]);
  EXPECT_EQ(frame.size, (Size{1280, 720}));
  // With its aspect kept, 320x400 fits 1280x720 at 1.8 times, 576x720. Centred, it covers x from
  // 352 to 927, so x 640 is on the page and x 20 on the desk. The margin of 4 allows for JPEG
  // loss.
  EXPECT_NEAR(frame.grey(640, 360), 60, 4);
  EXPECT_NEAR(frame.grey(20, 360), 48, 4);

  Reel raw;
  ASSERT_EQ(make_reel(folder.path(), script, kFourccYuy2, {640, 480}, raw), 0);
  ASSERT_EQ(raw.frames.size(), 1u);
  EXPECT_EQ(raw.frames[0].size(), size_t(640 * 480 * 2));
  // YUY2 takes two bytes a pixel with luma first, so the centre pixel's luma is at (240 * 640 +
  // 320) * 2. The expected value is 16 + 154 = 170. The cast keeps values above 127 from turning
  // negative where char is signed.
  EXPECT_NEAR(uint8_t(raw.frames[0][size_t(240 * 640 + 320) * 2]), 16 + 180 * 219 / 255, 4);  // studio-range luma
}

TEST(TdlVirtualReel, NoPictureLeftShowsTheDrawnPage) {
  test_support::TemporaryFolder folder;
  Reel reel;
  ASSERT_EQ(make_reel(folder.path(), script_of("page 500\nshow gone.jpg 100\n"), kFourccMjpg, {640, 480}, reel), 0);
  ASSERT_EQ(reel.frames.size(), 1u);
  // The drawn page lasts for the script's page time of 500, not the 100 of the show line whose
  // picture is missing.
  EXPECT_EQ(reel.ends, std::vector<int64_t>{500});
  EXPECT_EQ(decode(reel.frames[0]).size, (Size{640, 480}));
  // A pixel format the reel cannot produce is reported as EINVAL, even though an empty script
  // would otherwise be enough for a drawn page.
  EXPECT_EQ(make_reel(folder.path(), VirtualScript{}, make_fourcc('N', 'V', '1', '2'), {640, 480}, reel), EINVAL);
}
