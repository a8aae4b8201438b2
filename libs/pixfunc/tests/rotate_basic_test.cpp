// Quarter turns against OpenCV's own on odd sizes, their round trip, and refused modes and images.
#include "pixfunc_images.h"

#include <gtest/gtest.h>

// Compares RotateBasic with cv::rotate pixel by pixel, then pins the direction with hand-written
// values and checks that refused input gives null. Images sit in owning pointers, so they are
// released even when a test stops early.
TEST(RotateBasic, TurnsLikeOpenCvOnOddSizes) {
  for (int type : {CV_8UC1, CV_8UC3, CV_8UC4}) {
    // A 7-pixel row of 1 or 3 channels takes 7 or 21 bytes, which IplImage pads to 8 or 24, so row
    // padding is exercised too.
    const cv::Mat picture = random_picture(7, 3, type);
    const Ipl source = ipl_of(picture);
    const std::pair<int, int> modes[] = {
        {0, cv::ROTATE_90_CLOCKWISE}, {1, cv::ROTATE_180}, {2, cv::ROTATE_90_COUNTERCLOCKWISE}};
    for (const auto& [mode, rotation] : modes) {
      const Ipl turned{RotateBasic(source.get(), mode)};
      ASSERT_NE(turned, nullptr);
      cv::Mat expected;
      cv::rotate(picture, expected, rotation);
      EXPECT_TRUE(same_pixels(cv::cvarrToMat(turned.get()), expected)) << "mode " << mode << " type " << type;
    }
  }
}

TEST(RotateBasic, ClockwiseThenCounterClockwiseGivesTheInputBack) {
  // 4 x 2: the first row of the clockwise turn is the first column read upwards.
  const cv::Mat picture = (cv::Mat_<uint8_t>(2, 4) << 1, 2, 3, 4, 5, 6, 7, 8);
  const Ipl source = ipl_of(picture);
  const Ipl turned{RotateBasic(source.get(), 0)};
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(turned->width, 2);
  EXPECT_EQ(turned->height, 4);
  // The first column, 1 over 5, read upwards gives 5, 1; a counter-clockwise turn would start with
  // 4, 8.
  EXPECT_TRUE(same_pixels(cv::cvarrToMat(turned.get()).row(0), (cv::Mat_<uint8_t>(1, 2) << 5, 1)));
  const Ipl back{RotateBasic(turned.get(), 2)};
  EXPECT_TRUE(same_pixels(cv::cvarrToMat(back.get()), picture));
}

TEST(RotateBasic, RefusesOtherModesAndEmptyImages) {
  const Ipl source = ipl_of(random_picture(4, 2, CV_8UC3));
  EXPECT_EQ(RotateBasic(source.get(), 3), nullptr);
  EXPECT_EQ(RotateBasic(source.get(), -1), nullptr);
  EXPECT_EQ(RotateBasic(nullptr, 0), nullptr);
  // The header has a valid size but no pixel memory, so it is the imageData check that refuses it.
  const Ipl header{cvCreateImageHeader(cvSize(4, 2), IPL_DEPTH_8U, 3)};
  EXPECT_EQ(RotateBasic(header.get(), 0), nullptr);
}
