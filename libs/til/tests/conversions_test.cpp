// Pixel-format conversions through the exports against OpenCV and known pixels.
#include "test_images.h"

#include <til/til.h>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <functional>
#include <string>

using namespace til_test;

namespace {

using ShapeA = int (*)(TIL_HANDLE, int, int, const unsigned char*, unsigned char**);

// Odd widths make every row carry padding.
constexpr int kWidth = 7;
constexpr int kHeight = 5;

// One row of the table below: the export, the pixel sizes of its source and result, and the OpenCV
// operation that yields the expected image from the same source view.
struct ColourCase {
  const char* name;
  ShapeA convert;
  int in_bits;
  int out_bits;
  std::function<cv::Mat(const cv::Mat&)> reference;
};

cv::Mat cvt(const cv::Mat& in, int code) {
  cv::Mat out;
  cv::cvtColor(in, out, code);
  return out;
}

cv::Mat reversed_bytes(const cv::Mat& in) {
  cv::Mat out;
  // mixChannels needs its target allocated beforehand, which the assignment inside the argument
  // does; the copy in the vector shares out's pixels. The index pairs send byte 0 to 3, 1 to 2, 2
  // to 1 and 3 to 0.
  cv::mixChannels(std::vector<cv::Mat>{in}, std::vector<cv::Mat>{out = cv::Mat(in.size(), in.type())},
                  std::vector<int>{0, 3, 1, 2, 2, 1, 3, 0});
  return out;
}

// The sizes are checked first so that only images of equal size are subtracted. A failing ASSERT
// leaves this helper alone, and the calling test goes on.
void expect_same_pixels(const cv::Mat& expected, const cv::Mat& actual, int tolerance, const std::string& name) {
  ASSERT_EQ(expected.size(), actual.size()) << name;
  EXPECT_LE(largest_difference(expected, actual), tolerance) << name;
}

}  // namespace

TEST(Conversions, ColourLayoutsMatchOpenCvOnPaddedRows) {
  const ColourCase cases[] = {
      {"RGB_To_BGR", TIL_RGB_To_BGR, 24, 24, [](const cv::Mat& m) { return cvt(m, cv::COLOR_RGB2BGR); }},
      {"BGR_To_RGB", TIL_BGR_To_RGB, 24, 24, [](const cv::Mat& m) { return cvt(m, cv::COLOR_BGR2RGB); }},
      {"RGB_To_RGBA", TIL_RGB_To_RGBA, 24, 32, [](const cv::Mat& m) { return cvt(m, cv::COLOR_RGB2RGBA); }},
      {"BGR_To_BGRA", TIL_BGR_To_BGRA, 24, 32, [](const cv::Mat& m) { return cvt(m, cv::COLOR_BGR2BGRA); }},
      {"RGBA_To_BGRA", TIL_RGBA_To_BGRA, 32, 32, [](const cv::Mat& m) { return cvt(m, cv::COLOR_RGBA2BGRA); }},
      {"BGRA_To_ARGB", TIL_BGRA_To_ARGB, 32, 32, reversed_bytes},
      {"BGR_To_GRAY", TIL_BGR_To_GRAY, 24, 8, [](const cv::Mat& m) { return cvt(m, cv::COLOR_BGR2GRAY); }},
      {"RGB_To_GRAY", TIL_RGB_To_GRAY, 24, 8, [](const cv::Mat& m) { return cvt(m, cv::COLOR_RGB2GRAY); }},
      {"GRAY_To_RGB", TIL_GRAY_To_RGB, 8, 24, [](const cv::Mat& m) { return cvt(m, cv::COLOR_GRAY2RGB); }},
      {"GRAY_To_BGR", TIL_GRAY_To_BGR, 8, 24, [](const cv::Mat& m) { return cvt(m, cv::COLOR_GRAY2BGR); }},
  };
  const Handle handle = started_handle();
  for (const ColourCase& c : cases) {
    // Seven pixels of 24 bits take 21 bytes in a 24-byte row, and seven gray pixels take 7 bytes
    // in a row of 8, so a conversion that ignored padding would drift from the second row on.
    const auto source = random_dib(kWidth, kHeight, c.in_bits);
    unsigned char* raw = nullptr;
    ASSERT_EQ(c.convert(handle.get(), kWidth, kHeight, source.data(), &raw), 0) << c.name;
    const Block output{raw};
    ASSERT_NE(output, nullptr) << c.name;
    expect_same_pixels(c.reference(view(source, kWidth, kHeight, c.in_bits)),
                       view(output.get(), kWidth, kHeight, c.out_bits), 0, c.name);
    EXPECT_TRUE(padding_is_zero(output.get(), kWidth, kHeight, c.out_bits)) << c.name;
  }
}

TEST(Conversions, KnownPixels) {
  const Handle handle = started_handle();
  unsigned char* raw = nullptr;

  const uint8_t rgb[4] = {1, 2, 3, 0};
  ASSERT_EQ(TIL_RGB_To_BGR(handle.get(), 1, 1, rgb, &raw), 0);
  // The fourth byte is the row's padding and is compared too.
  EXPECT_EQ(std::vector<uint8_t>(raw, raw + 4), (std::vector<uint8_t>{3, 2, 1, 0}));
  TUL_Free(raw);

  const uint8_t bgra[4] = {10, 20, 30, 40};
  ASSERT_EQ(TIL_BGRA_To_ARGB(handle.get(), 1, 1, bgra, &raw), 0);
  EXPECT_EQ(std::vector<uint8_t>(raw, raw + 4), (std::vector<uint8_t>{40, 30, 20, 10}));
  TUL_Free(raw);

  // Pure red, green and blue weigh 0.299, 0.587 and 0.114.
  const uint8_t primaries[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
  // Three pixels fill 9 of the 12 bytes. The rounding shows in the results: 76.245 becomes 76,
  // 149.685 becomes 150 and 29.07 becomes 29.
  ASSERT_EQ(TIL_RGB_To_GRAY(handle.get(), 3, 1, primaries, &raw), 0);
  EXPECT_EQ(std::vector<uint8_t>(raw, raw + 3), (std::vector<uint8_t>{76, 150, 29}));
  TUL_Free(raw);
}

TEST(Conversions, StridedSourcesAreReadRowByRowAtTheirStep) {
  const Handle handle = started_handle();
  // These exports take the source step in bytes as an extra argument before the source, so they
  // need a table type of their own.
  struct Case {
    const char* name;
    int (*convert)(TIL_HANDLE, int, int, int, const unsigned char*, unsigned char**);
    int in_bytes;
    int out_bits;
    std::function<cv::Mat(const cv::Mat&)> reference;
  };
  const Case cases[] = {
      {"RGBA_To_RGB", TIL_RGBA_To_RGB, 4, 24, [](const cv::Mat& m) { return cvt(m, cv::COLOR_RGBA2RGB); }},
      {"BGRA_To_BGR", TIL_BGRA_To_BGR, 4, 24, [](const cv::Mat& m) { return cvt(m, cv::COLOR_BGRA2BGR); }},
      {"GRAYA_To_GRAY", TIL_GRAYA_To_GRAY, 2, 8,
       [](const cv::Mat& m) {
         cv::Mat gray;
         cv::extractChannel(m, gray, 0);
         return gray;
       }},
  };
  for (const Case& c : cases) {
    // Four-byte pixels give 7 * 4 + 9 = 37, padded to 40; two-byte pixels give 23, padded to 24.
    // The bytes between pixels and step are noise, so reading them as pixels would show.
    const int step = kWidth * c.in_bytes + 9;
    std::vector<uint8_t> source = random_dib(step, kHeight, 8);
    // Rows of `step` bytes, padded to a multiple of 4: wider than the pixels they hold.
    const int padded_step = static_cast<int>(stride(step, 8));
    unsigned char* raw = nullptr;
    ASSERT_EQ(c.convert(handle.get(), kWidth, kHeight, padded_step, source.data(), &raw), 0) << c.name;
    const Block output{raw};
    // Wraps the source without copying, so the reference reads the very bytes the export read, at
    // the same step.
    const cv::Mat in(kHeight, kWidth, CV_8UC(c.in_bytes), source.data(), static_cast<size_t>(padded_step));
    expect_same_pixels(c.reference(in), view(output.get(), kWidth, kHeight, c.out_bits), 0, c.name);
    EXPECT_TRUE(padding_is_zero(output.get(), kWidth, kHeight, c.out_bits)) << c.name;

    // Points raw at itself as a recognisable value that is never followed. The two refused calls
    // must leave it as it is, which the last check confirms.
    raw = reinterpret_cast<unsigned char*>(&raw);
    EXPECT_EQ(c.convert(handle.get(), kWidth, kHeight, 0, source.data(), &raw), 2) << c.name;
    // One byte short of a row, 27 for four-byte pixels, is refused with the same code as a step of
    // zero.
    EXPECT_EQ(c.convert(handle.get(), kWidth, kHeight, kWidth * c.in_bytes - 1, source.data(), &raw), 2) << c.name;
    EXPECT_EQ(raw, reinterpret_cast<unsigned char*>(&raw)) << c.name;
  }
}

TEST(Conversions, GrayWithAlphaKeepsTheGrayByte) {
  const Handle handle = started_handle();
  const uint8_t graya[4] = {200, 7, 0, 0};
  unsigned char* raw = nullptr;
  // One pixel at a step of 2 bytes: gray 200 with alpha 7. The alpha must be dropped, not
  // multiplied into the gray.
  ASSERT_EQ(TIL_GRAYA_To_GRAY(handle.get(), 1, 1, 2, graya, &raw), 0);
  EXPECT_EQ(raw[0], 200);
  TUL_Free(raw);
}
