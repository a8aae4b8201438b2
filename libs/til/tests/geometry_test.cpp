// Scaling, rotation, threshold, clip and paste through the exports.
#include "test_images.h"

#include <til/til.h>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

using namespace til_test;

namespace {

using ScaleExport = int (*)(TIL_HANDLE, int, int, const unsigned char*, int, int, unsigned char**);

// The scaling and paste tests measure against this. With both factors 0, OpenCV takes the scale
// from the requested size alone.
cv::Mat resized(const cv::Mat& source, int width, int height) {
  cv::Mat out;
  cv::resize(source, out, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
  return out;
}

// Hands the export's block to a Block straight away so that it is freed however the test ends. The
// return code is checked with EXPECT, which does not stop the test, so a caller may still receive
// a null block when the call fails.
Block call_scale(ScaleExport scale, TIL_HANDLE handle, const std::vector<uint8_t>& source, int width, int height,
                 int out_width, int out_height) {
  unsigned char* raw = nullptr;
  EXPECT_EQ(scale(handle, width, height, source.data(), out_width, out_height, &raw), 0);
  return Block{raw};
}

}  // namespace

// Each depth is scaled and compared with OpenCV's bilinear result at a tolerance of 0, so a
// rounding difference of one step in one channel is enough to fail.
TEST(Scaling, EveryDepthMatchesOpenCvBilinear) {
  const Handle handle = started_handle();
  struct Case {
    const char* name;
    ScaleExport scale;
    int bits;
  };
  // The AA exports are held to the same plain bilinear reference as the others.
  const Case cases[] = {{"RGB", TIL_RGB_SCALE, 24},       {"BGR", TIL_BGR_SCALE, 24},
                        {"RGBA", TIL_RGBA_SCALE, 32},     {"BGRA", TIL_BGRA_SCALE, 32},
                        {"GRAY", TIL_GRAY_SCALE, 8},      {"RGB AA", TIL_RGB_AA_SCALE, 24},
                        {"BGR AA", TIL_BGR_AA_SCALE, 24}, {"GRAY AA", TIL_GRAY_AA_SCALE, 8}};
  for (const Case& c : cases) {
    // From 11 x 7 these sizes shrink, enlarge and keep the picture. The last one must come out
    // equal to its source.
    for (const auto& [out_width, out_height] : {std::pair{5, 3}, std::pair{23, 17}, std::pair{11, 7}}) {
      const auto source = random_dib(11, 7, c.bits);
      const Block output = call_scale(c.scale, handle.get(), source, 11, 7, out_width, out_height);
      // Fatal because the comparison below reads through this pointer.
      ASSERT_NE(output, nullptr) << c.name;
      EXPECT_EQ(largest_difference(resized(view(source, 11, 7, c.bits), out_width, out_height),
                                   view(output.get(), out_width, out_height, c.bits)),
                0)
          << c.name << " to " << out_width << " x " << out_height;
      // The pixel comparison skips the row ends, so they are checked apart: 5 pixels of 24 bits
      // use 15 bytes of a 16-byte row, and the last byte must be zero.
      EXPECT_TRUE(padding_is_zero(output.get(), out_width, out_height, c.bits)) << c.name;
    }
  }
}

TEST(Scaling, OnePixelFillsTheWholeOutput) {
  const Handle handle = started_handle();
  // One 24-bit pixel and the padding byte that fills its row up to 4 bytes.
  const std::vector<uint8_t> pixel{9, 8, 7, 0};
  const Block output = call_scale(TIL_RGB_SCALE, handle.get(), pixel, 1, 1, 3, 2);
  // Three pixels take 9 bytes and the row is padded to 12, so rows start 12 bytes apart and only
  // the 9 colour bytes are compared.
  for (int y = 0; y < 2; ++y)
    EXPECT_EQ(bytes(output.get() + y * 12, 9), (std::vector<uint8_t>{9, 8, 7, 9, 8, 7, 9, 8, 7}));
}

// Bilinear scaling of the 0 and 255 pixels gives grays in between, and Otsu's threshold turns them
// back into bits. Whole rows are compared: 29 pixels leave 3 spare bits in a 4-byte row, and those
// must be zero too.
TEST(Scaling, BwIsScaledAsGrayAndPackedAgain) {
  const Handle handle = started_handle();
  const auto bw = random_dib(13, 6, 1);
  const Block output = call_scale(TIL_BW_SCALE, handle.get(), bw, 13, 6, 29, 11);
  EXPECT_EQ(bytes(output.get(), stride(29, 1) * 11), packed_by_otsu(resized(expanded(bw, 13, 6), 29, 11)));
}

TEST(Rotation, QuarterTurnsOfEveryLayout) {
  const Handle handle = started_handle();
  struct Case {
    int angle;
    int code;  // OpenCV's rotation, or -1 for none
  };
  // Positive angles turn clockwise, and each negative angle is paired with the positive one 360
  // degrees away: -270 gives the same picture as 90.
  const Case turns[] = {{0, -1},
                        {90, cv::ROTATE_90_CLOCKWISE},
                        {-270, cv::ROTATE_90_CLOCKWISE},
                        {180, cv::ROTATE_180},
                        {-180, cv::ROTATE_180},
                        {270, cv::ROTATE_90_COUNTERCLOCKWISE},
                        {-90, cv::ROTATE_90_COUNTERCLOCKWISE}};
  // A large image is turned in stripes on several threads.
  for (const auto& [width, height] : {std::pair{7, 3}, std::pair{301, 257}}) {
    // Counts through the format constants as integers, so it depends on their running without gaps
    // from TIL_DIB_RGB to TIL_DIB_BW. A format not named in the choice below is taken as 32 bits.
    for (int format = TIL_DIB_RGB; format <= TIL_DIB_BW; ++format) {
      const int bits = format == TIL_DIB_BW                             ? 1
                       : format == TIL_DIB_GRAY                         ? 8
                       : format == TIL_DIB_RGB || format == TIL_DIB_BGR ? 24
                                                                        : 32;
      const auto source = random_dib(width, height, bits, static_cast<unsigned>(format));
      // OpenCV has no 1-bit matrix, so BW pictures are compared as one gray byte for each pixel,
      // before and after the turn.
      const cv::Mat picture = bits == 1 ? expanded(source, width, height) : view(source, width, height, bits);
      for (const Case& turn : turns) {
        int out_width = 0;
        int out_height = 0;
        unsigned char* raw = nullptr;
        ASSERT_EQ(TIL_DIB_ROTATE(handle.get(), format, width, height, source.data(), turn.angle, &out_width,
                                 &out_height, &raw),
                  0);
        const Block output{raw};
        cv::Mat expected = picture.clone();
        // The clone is dropped first so that the turned picture gets a matrix of its own size. For
        // angle 0 the clone itself stays as the expected result.
        if (turn.code >= 0) cv::rotate(picture, expected = cv::Mat(), turn.code);
        // Fatal because the stride and the views below are computed from these sizes, and absdiff
        // throws on matrices of different size.
        ASSERT_EQ(out_width, expected.cols);
        ASSERT_EQ(out_height, expected.rows);
        const std::vector<uint8_t> turned = bytes(output.get(), stride(out_width, bits) * out_height);
        const cv::Mat actual =
            bits == 1 ? expanded(turned, out_width, out_height) : view(turned, out_width, out_height, bits);
        EXPECT_EQ(largest_difference(expected, actual), 0) << "format " << format << " angle " << turn.angle;
      }
    }
  }
}

TEST(Rotation, ClockwiseTurnPutsTheFirstColumnReadUpwardsOnTop) {
  const Handle handle = started_handle();
  // 4 x 2 RGB; pixel (x, y) has the bytes 10 * y + x three times.
  std::vector<uint8_t> source(24, 0);
  // Four pixels of 3 bytes fill a 12-byte row exactly, so the source has no padding to step over.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) std::fill_n(source.begin() + y * 12 + x * 3, 3, static_cast<uint8_t>(10 * y + x));
  int out_width = 0;
  int out_height = 0;
  unsigned char* raw = nullptr;
  ASSERT_EQ(TIL_DIB_ROTATE(handle.get(), TIL_DIB_RGB, 4, 2, source.data(), 90, &out_width, &out_height, &raw), 0);
  const Block output{raw};
  EXPECT_EQ(out_width, 2);
  EXPECT_EQ(out_height, 4);
  // The left source column holds 0 above 10. Read upwards it gives 10, then 0, which become the
  // top row's two pixels. Their 6 bytes are padded with two zeros to 8.
  EXPECT_EQ(bytes(output.get(), 8), (std::vector<uint8_t>{10, 10, 10, 0, 0, 0, 0, 0}));
}

// The image is changed in place. With threshold 100 the value 100 itself turns black and 101 turns
// white, while the 7 in each padding byte must survive.
TEST(Threshold, AboveBecomesWhiteTheRestBlackPaddingKept) {
  const Handle handle = started_handle();
  std::vector<uint8_t> gray{99, 100, 101, 7, 255, 0, 0, 7};  // 3 x 2, one padding byte a row
  ASSERT_EQ(TIL_GRAY_Thresh_Binary(handle.get(), 100, 3, 2, gray.data()), 0);
  EXPECT_EQ(gray, (std::vector<uint8_t>{0, 0, 255, 7, 255, 0, 0, 7}));
  // Runs on the result of the first call: 0 is above -1, so every pixel turns white.
  ASSERT_EQ(TIL_GRAY_Thresh_Binary(handle.get(), -1, 3, 2, gray.data()), 0);
  EXPECT_EQ(gray, (std::vector<uint8_t>{255, 255, 255, 7, 255, 255, 255, 7}));
}

TEST(Clip, RectanglesOfEveryDepth) {
  const Handle handle = started_handle();
  const int width = 21;
  const int height = 9;
  for (int bits : {8, 24, 32}) {
    const auto source = random_dib(width, height, bits);
    unsigned char* raw = nullptr;
    // The rectangle ends exactly at the right and bottom edges: 4 + 17 = 21 and 3 + 6 = 9.
    ASSERT_EQ(TIL_DIB_CLIP(handle.get(), bits, width, height, source.data(), 4, 3, 17, 6, &raw), 0);
    const Block output{raw};
    EXPECT_EQ(
        largest_difference(view(source, width, height, bits)(cv::Rect(4, 3, 17, 6)), view(output.get(), 17, 6, bits)),
        0)
        << bits;
    EXPECT_TRUE(padding_is_zero(output.get(), 17, 6, bits)) << bits;
  }
  // A BW clip starts exactly at x, also between bytes.
  const auto bw = random_dib(width, height, 1);
  unsigned char* raw = nullptr;
  // Pixels 5 to 15 are wanted, so the first output byte joins the last 3 bits of one source byte
  // with the first 5 of the next. The 11 pixels fill 2 bytes of a 4-byte row.
  ASSERT_EQ(TIL_DIB_CLIP(handle.get(), 1, width, height, bw.data(), 5, 2, 11, 4, &raw), 0);
  const Block output{raw};
  EXPECT_EQ(largest_difference(expanded(bw, width, height)(cv::Rect(5, 2, 11, 4)),
                               expanded(bytes(output.get(), stride(11, 1) * 4), 11, 4)),
            0);
  EXPECT_TRUE(padding_is_zero(output.get(), 11, 4, 1));
}

TEST(Paste, FittingSourceIsCopiedLargerOneScaledIntoTheRoom) {
  const Handle handle = started_handle();
  const auto piece = random_dib(10, 10, 8);
  // The room is what is left of the 100 pixels: at 90 the 10 x 10 piece just fits and is copied,
  // at 95 only 5 x 5 remain and the piece is scaled down to them.
  for (const auto& [at, size] : {std::pair{90, 10}, std::pair{95, 5}}) {
    auto target = random_dib(100, 100, 8, 3);
    const auto before = target;
    ASSERT_EQ(TIL_DIB_PASTE(handle.get(), TIL_DIB_GRAY, 100, 100, target.data(), at, at, 10, 10, piece.data()), 0);
    const cv::Mat expected = size == 10 ? view(piece, 10, 10, 8) : resized(view(piece, 10, 10, 8), size, size);
    const cv::Mat result = view(target, 100, 100, 8);
    EXPECT_EQ(largest_difference(expected, result(cv::Rect(at, at, size, size))), 0) << at;
    // Covers the pasted square with its earlier pixels. Whatever still differs from the target
    // before the call was written outside the room.
    cv::Mat outside = result.clone();
    view(before, 100, 100, 8)(cv::Rect(at, at, size, size)).copyTo(outside(cv::Rect(at, at, size, size)));
    EXPECT_EQ(largest_difference(outside, view(before, 100, 100, 8)), 0) << "only the room changes";
  }
  // 24-bit pixels are placed at three bytes a pixel.
  auto target = random_dib(6, 4, 24, 5);
  const auto small = random_dib(2, 2, 24, 6);
  // Column 3 starts at byte 9 of a 20-byte row. The piece fits, so its pixels must arrive
  // unscaled.
  ASSERT_EQ(TIL_DIB_PASTE(handle.get(), TIL_DIB_BGR, 6, 4, target.data(), 3, 1, 2, 2, small.data()), 0);
  EXPECT_EQ(largest_difference(view(small, 2, 2, 24), view(target, 6, 4, 24)(cv::Rect(3, 1, 2, 2))), 0);
}

// The handle is created but not started, so it has no back end to scale with. At 95 the piece
// would have to shrink to 5 x 5; the call still returns 0 and the target keeps every byte.
TEST(Paste, UnstartedHandleLeavesTheTargetWhenScalingIsNeeded) {
  const Handle never_started{TIL_Create()};
  const auto piece = random_dib(10, 10, 8);
  auto target = random_dib(100, 100, 8, 3);
  const auto before = target;
  EXPECT_EQ(TIL_DIB_PASTE(never_started.get(), TIL_DIB_GRAY, 100, 100, target.data(), 95, 95, 10, 10, piece.data()), 0);
  EXPECT_EQ(target, before);
}
