// Camera samples to BGR24 and BGR24 to JPEG, by tables of pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "media_fixtures.h"
#include "picture_conversions.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies size bytes out of a block and frees it with std::free, so the block must come from malloc
// and is gone afterwards. The size is not checked against the block.
Bytes take(uint8_t* block, std::size_t size) {
  Bytes bytes(block, block + size);
  std::free(block);
  return bytes;
}

TEST(ConversionTest, ClampByteKeepsTheByteRange) {
  EXPECT_EQ(ClampByte(-5), 0);
  EXPECT_EQ(ClampByte(0), 0);
  EXPECT_EQ(ClampByte(200), 200);
  EXPECT_EQ(ClampByte(255), 255);
  EXPECT_EQ(ClampByte(256), 255);
}

TEST(ConversionTest, Yuy2GroupsBecomeTwoBgrPixels) {
  struct Case {
    Bytes group;
    Bytes bgr;
  };
  // Bytes come as luma, blue chroma, luma, red chroma. With neutral chroma, luma 235 gives (298 *
  // (235 - 16) + 128) >> 8 = 255 in all three channels, and luma 16 gives 0.
  const Case cases[] = {
      {{16, 128, 235, 128}, {0, 0, 0, 255, 255, 255}},
      {{81, 90, 81, 240}, {0, 0, 255, 0, 0, 255}},   // pure red
      {{145, 54, 145, 34}, {1, 255, 0, 1, 255, 0}},  // green, one off in blue by the integer maths
      {{41, 240, 41, 110}, {255, 0, 0, 255, 0, 0}},  // pure blue
  };
  for (const Case& c : cases) {
    uint8_t* out = nullptr;
    ASSERT_EQ(TJPF_YUY2_TO_BGR24(2, 1, c.group.data(), &out), 0);
    EXPECT_EQ(take(out, 6), c.bgr) << int(c.group[0]) << " " << int(c.group[1]);
  }
}

TEST(ConversionTest, BottomUpPicturesComeOutTopDown) {
  // 2 x 2, bottom row stored first.
  const Bytes rgb24 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  uint8_t* out = nullptr;
  ASSERT_EQ(TJPF_RGB24_TO_BGR24(2, 2, rgb24.data(), &out), 0);
  EXPECT_EQ(take(out, 12), (Bytes{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));

  // The fourth byte of each pixel, 99 here, must vanish, so the result is the same as from the
  // 24-bit rows.
  const Bytes rgb32 = {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 10, 11, 12, 99};
  ASSERT_EQ(TJPF_RGB32_TO_BGR24(2, 2, rgb32.data(), &out), 0);
  EXPECT_EQ(take(out, 12), (Bytes{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
}

TEST(ConversionTest, OddWidthYuy2RowsArePaddedWithoutSkew) {
  // 1366 pixels: 4,098 bytes of pixels in rows of 4,100. Each row has its own grey.
  constexpr int width = 1366;
  constexpr int height = 3;
  Bytes yuy2(std::size_t(width) * height * 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; x += 2) {
      uint8_t* group = yuy2.data() + (std::size_t(y) * width + x) * 2;
      // The rows get luma 16, 116 and 216, which become greys 0, 116 and 233.
      group[0] = group[2] = uint8_t(16 + 100 * y);
      group[1] = group[3] = 128;
    }
  }
  uint8_t* out = nullptr;
  ASSERT_EQ(TJPF_YUY2_TO_BGR24(width, height, yuy2.data(), &out), 0);
  // The converter leaves rows of 4,098 bytes. The padded picture needs 12,300 bytes, so the
  // returned pointer replaces the old one.
  out = pad_bgr24_rows(out, width, height);
  ASSERT_NE(out, nullptr);
  const Bytes rows = take(out, std::size_t(4100) * height);
  for (int y = 0; y < height; ++y) {
    const int expected = ClampByte((298 * (100 * y) + 128) >> 8);
    EXPECT_EQ(rows[std::size_t(y) * 4100], expected) << "row " << y;
    // Byte 4097 is the last of pixel 1365. Were row 1 to start at 4098, byte 4100 would still show
    // its grey, but byte 8197 would already belong to row 2.
    EXPECT_EQ(rows[std::size_t(y) * 4100 + 4097], expected) << "row " << y;
  }
}

TEST(ConversionTest, EmptyPicturesAreRefused) {
  // Starts as a non-null value that is never read through, so the null check below proves that a
  // refusal clears the pointer.
  uint8_t* out = reinterpret_cast<uint8_t*>(1);
  EXPECT_EQ(TJPF_YUY2_TO_BGR24(0, 4, nullptr, &out), -3);
  EXPECT_EQ(out, nullptr);
  unsigned long size = 0;
  uint8_t* jpeg = nullptr;
  const uint8_t pixel[3] = {};
  EXPECT_EQ(TJPF_BGR24_TO_JPEG(0, 1, pixel, &size, &jpeg), -29);
  EXPECT_EQ(jpeg, nullptr);
}

TEST(ConversionTest, OnePixelJpegDecodesWithDjpeg) {
  const uint8_t pixel[3] = {40, 80, 200};  // B, G, R
  unsigned long size = 0;
  uint8_t* jpeg = nullptr;
  ASSERT_EQ(TJPF_BGR24_TO_JPEG(1, 1, pixel, &size, &jpeg), 0);
  const Bytes bytes = take(jpeg, size);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
  test_support::TemporaryFolder folder;
  const auto file = folder.path() / "pixel.jpg";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  const std::string ppm = trl_test::run_command("djpeg -pnm '" + file.string() + "'");
  ASSERT_EQ(ppm.substr(0, 2), "P6");
  // The picture is one pixel, so its R, G, B are the last three bytes whatever the header's
  // length. JPEG is lossy, hence the tolerance of 4.
  const auto* rgb = reinterpret_cast<const uint8_t*>(ppm.data() + ppm.size() - 3);
  EXPECT_NEAR(rgb[0], 200, 4);
  EXPECT_NEAR(rgb[1], 80, 4);
  EXPECT_NEAR(rgb[2], 40, 4);
}

}  // namespace
