// Conversions to and from one-bit images.
#include "test_images.h"

#include <til/til.h>

#include <gtest/gtest.h>

using namespace til_test;

// Fixes the bit order by hand-written bytes, so a packer and an expander that both reversed the
// bits could not hide each other's change.
TEST(BwConversions, ExpansionReadsTheMostSignificantBitFirst) {
  const Handle handle = started_handle();
  // The nine pixels need two bytes, padded to a four-byte row. 128 is the top bit alone, so the
  // first byte sets pixel 0 and the second sets pixel 8.
  const uint8_t bw[4] = {128, 128, 0, 0};  // 9 pixels: only pixels 0 and 8 set
  unsigned char* raw = nullptr;
  ASSERT_EQ(TIL_BW_To_GRAY(handle.get(), 9, 1, bw, &raw), 0);
  const Block gray{raw};
  // Nine gray bytes and three bytes of row padding, which must be zero.
  EXPECT_EQ(bytes(gray.get(), 12), (std::vector<uint8_t>{255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0}));

  ASSERT_EQ(TIL_BW_To_RGB(handle.get(), 9, 1, bw, &raw), 0);
  const Block rgb{raw};
  EXPECT_EQ(bytes(rgb.get(), 6), (std::vector<uint8_t>{255, 255, 255, 0, 0, 0}));
  // Pixel 8 starts at byte 8 * 3 = 24.
  EXPECT_EQ(bytes(rgb.get() + 24, 3), (std::vector<uint8_t>{255, 255, 255}));
}

TEST(BwConversions, PackingMatchesOtsuOnOddWidths) {
  const Handle handle = started_handle();
  for (int width : {1, 7, 9, 13, 31}) {
    const int height = 3;
    // The width doubles as the seed, so each width gets its own repeatable noise.
    const auto gray = random_dib(width, height, 8, static_cast<unsigned>(width));
    unsigned char* raw = nullptr;
    ASSERT_EQ(TIL_GRAY_To_BW(handle.get(), width, height, gray.data(), &raw), 0) << width;
    const Block bw{raw};
    EXPECT_EQ(bytes(bw.get(), stride(width, 1) * height), packed_by_otsu(view(gray, width, height, 8))) << width;
  }
}

TEST(BwConversions, ColourToBwIsGrayThenOtsu) {
  const Handle handle = started_handle();
  const int width = 11;
  const int height = 4;
  const auto colour = random_dib(width, height, 24);
  struct Case {
    const char* name;
    int (*convert)(TIL_HANDLE, int, int, const unsigned char*, unsigned char**);
    int code;
  };
  for (const Case& c :
       {Case{"BGR", TIL_BGR_To_BW, cv::COLOR_BGR2GRAY}, Case{"RGB", TIL_RGB_To_BW, cv::COLOR_RGB2GRAY}}) {
    cv::Mat gray;
    cv::cvtColor(view(colour, width, height, 24), gray, c.code);
    unsigned char* raw = nullptr;
    ASSERT_EQ(c.convert(handle.get(), width, height, colour.data(), &raw), 0) << c.name;
    const Block bw{raw};
    EXPECT_EQ(bytes(bw.get(), stride(width, 1) * height), packed_by_otsu(gray)) << c.name;
  }
}

TEST(BwConversions, ExpandingAndPackingAgainChangesNoPixel) {
  const Handle handle = started_handle();
  // A fill of -1 keeps the random bits. 0x00 and 0xFF give a picture of one colour, whose gray
  // form has a single level and so no two classes for Otsu to split.
  for (const auto& [width, fill] : {std::pair{13, -1}, std::pair{9, 0x00}, std::pair{9, 0xFF}}) {
    const int height = 5;
    auto bw = random_dib(width, height, 1);
    if (fill >= 0)
      for (int y = 0; y < height; ++y)
        std::fill_n(bw.begin() + y * stride(width, 1), (width + 7) / 8, static_cast<uint8_t>(fill));
    // Bits past the width are no pixels.
    for (int y = 0; y < height; ++y)
      bw[y * stride(width, 1) + (width - 1) / 8] &= static_cast<uint8_t>(0xFF << ((8 - width % 8) % 8));
    unsigned char* gray = nullptr;
    ASSERT_EQ(TIL_BW_To_GRAY(handle.get(), width, height, bw.data(), &gray), 0);
    unsigned char* raw = nullptr;
    ASSERT_EQ(TIL_GRAY_To_BW(handle.get(), width, height, gray, &raw), 0);
    TUL_Free(gray);
    const Block again{raw};
    // Whole buffers are compared, padding included, which is why the spare bits were cleared
    // above. At width 13 the shift is 3 and the mask 0xF8, keeping the five pixels of the second
    // byte.
    EXPECT_EQ(bytes(again.get(), bw.size()), bw) << width << " filled with " << fill;
  }
}
