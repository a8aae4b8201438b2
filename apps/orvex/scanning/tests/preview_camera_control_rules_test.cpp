// Camera sizes by model, the recording frame, progress texts, barcode texts and still-capture values.
#include <gtest/gtest.h>

#include <cstring>

#include "scanning/preview_camera_control_rules.h"
#include "scanning/still_capture.h"

namespace {

TEST(CameraSizes, RowsOfTheTableAndTheComputedSizes) {
  struct Case {
    int resolution;
    int family;
    CameraSizes sizes;
  };
  const Case cases[] = {
      {500, 0, {2592, 1944, 2592, 1944, 1.0f}},
      {800, 0, {3264, 2448, 3264, 2448, 1.0f}},
      {1000, 0, {3672, 2754, 3264, 2448, 1.125f}},
      {1200, 8, {4000, 3000, 4000, 3000, 1.0f}},
      {1200, 3, {4032, 3024, 3264, 2448, 4032.0f / 3264.0f}},
      {1800, 0, {4896, 3672, 4608, 3456, 4896.0f / 4608.0f}},
      {2600, 0, {5888, 4416, 3264, 2448, 5888.0f / 3264.0f}},
      // Not in the table: the height from the pixel count at 4:3, the width from the height.
      {900, 0, {3464, 2598, 2592, 1944, 1.3364198f}},
      // No usable resolution: the default size.
      {0, 0, {2592, 1944, 2592, 1944, 1.0f}},
      {-5, 0, {2592, 1944, 2592, 1944, 1.0f}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.resolution);
    const CameraSizes sizes = CameraSizesFor(test.resolution, test.family, u"C0000");
    EXPECT_EQ(sizes.grabWidth, test.sizes.grabWidth);
    EXPECT_EQ(sizes.grabHeight, test.sizes.grabHeight);
    EXPECT_EQ(sizes.openWidth, test.sizes.openWidth);
    EXPECT_EQ(sizes.openHeight, test.sizes.openHeight);
    EXPECT_FLOAT_EQ(sizes.grabScale, test.sizes.grabScale);
  }
}

TEST(RecordingFrame, CentredSixteenByNineOrFourByThree) {
  // 1000 x 900 at 16:9: 562.5 high, 168 taken from top and bottom (168.75 truncated).
  RECT frame = RecordingFrame(RECT{10, 20, 1010, 920}, 1920);
  EXPECT_EQ(frame.left, 10);
  EXPECT_EQ(frame.right, 1010);
  EXPECT_EQ(frame.top, 188);
  EXPECT_EQ(frame.bottom, 752);
  // A wide container narrows instead.
  frame = RecordingFrame(RECT{0, 0, 1000, 450}, 1920);
  EXPECT_EQ(frame.left, 100);
  EXPECT_EQ(frame.right, 900);
  EXPECT_EQ(frame.top, 0);
  EXPECT_EQ(frame.bottom, 450);
  // Any other width records 4:3.
  frame = RecordingFrame(RECT{0, 0, 1000, 600}, 1280);
  EXPECT_EQ(frame.left, 100);
  EXPECT_EQ(frame.right, 900);
  frame = RecordingFrame(RECT{0, 0, 800, 900}, 1280);
  EXPECT_EQ(frame.top, 150);
  EXPECT_EQ(frame.bottom, 750);
}

TEST(RecordingProgressText, TimeThenTheNonZeroSizeParts) {
  struct Case {
    std::int64_t bytes;
    std::int64_t milliseconds;
    const char* text;
  };
  const Case cases[] = {
      {1572864, 3725250, "01:02:05.250 (1M512K)"},
      {0, 0, "00:00:00.000 ()"},
      {(std::int64_t(1) << 30) + 1025, 59999, "00:00:59.999 (1G1K1Byte)"},
      {1023, 3600000, "01:00:00.000 (1023Byte)"},
      {std::int64_t(5) << 30, 100 * 3600000LL, "100:00:00.000 (5G)"},
  };
  for (const Case& test : cases) EXPECT_EQ(RecordingProgressText(test.bytes, test.milliseconds), test.text);
}

TEST(BarcodeText, ReadWithinItsLengthAndField) {
  BARCODE_DATA record{};
  std::strcpy(record.text, "ABC123");
  record.length = 6;
  EXPECT_EQ(BarcodeText(record), u"ABC123");
  record.length = 3;
  EXPECT_EQ(BarcodeText(record), u"ABC");
  record.length = -1;
  EXPECT_EQ(BarcodeText(record), u"");
  // A text that fills the whole field without a terminator stops at 1,025 bytes.
  std::memset(record.text, 'x', sizeof record.text);
  record.length = 5000;
  EXPECT_EQ(BarcodeText(record).size(), 1025u);
  // Bytes the locale's encoding cannot read are replaced, not dropped.
  std::strcpy(record.text,
              "A\xFF"
              "B");
  record.length = 3;
  EXPECT_EQ(BarcodeText(record), u"A\uFFFDB");
}

TEST(StillCaptureValues, ColourModesAndQualities) {
  const int colours[][3] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {3, 1, 9},  {4, 0, 4},
                            {5, 0, 5}, {6, 0, 1}, {7, 0, 8}, {7, 1, 8}, {-1, 0, 1}, {99, 1, 1}};
  for (const auto& colour : colours) EXPECT_EQ(EngineColorMode(colour[0], colour[1] != 0), colour[2]) << colour[0];
  const int qualities[][2] = {{3, 88}, {2, 70}, {1, 40}, {0, 100}, {4, 100}, {-1, 100}};
  for (const auto& quality : qualities) EXPECT_EQ(CaptureQuality(quality[0]), quality[1]) << quality[0];
}

}  // namespace
