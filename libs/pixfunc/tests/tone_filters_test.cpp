// Contrast, text thickening, black-and-white threshold, inversion and denoising on small images.
#include "pixfunc_images.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

// Checks the tone filters on tiny images whose results can be worked out by hand or taken from
// OpenCV directly. Where a filter changes its argument and the original is needed later, the test
// passes a clone; denoise returns a new image, which an owning pointer releases. Refusals come in
// two forms: OpenCV exceptions from the threshold and null from denoise.
TEST(ContrastAndBright, ScalesInPercentAndSaturates) {
  const cv::Mat picture = random_picture(5, 3, CV_8UC3);
  cv::Mat m = picture.clone();
  ContrastAndBright(m, 0, 100);
  EXPECT_TRUE(same_pixels(m, picture));

  ContrastAndBright(m, 300, 0);
  EXPECT_TRUE(same_pixels(m, cv::Mat(picture.size(), picture.type(), cv::Scalar::all(255))));

  cv::Mat values = (cv::Mat_<uint8_t>(1, 4) << 0, 10, 100, 250);
  // Each value becomes 1.5 * v - 10: 0 gives -10, clamped to 0; 10 gives 5; 100 gives 140; 250
  // gives 365, clamped to 255.
  ContrastAndBright(values, -10, 150);
  EXPECT_TRUE(same_pixels(values, (cv::Mat_<uint8_t>(1, 4) << 0, 5, 140, 255)));
}

TEST(EnText, ErodesForPositiveDilatesOtherwise) {
  cv::Mat dot(9, 9, CV_8UC1, cv::Scalar(0));
  dot.at<uint8_t>(4, 4) = 255;
  cv::Mat dst;

  EnText(dot, dst, 1);
  EXPECT_TRUE(same_pixels(dst, dot));

  struct Case {
    int n;
    int grown;  // side of the white square the dot becomes
  };
  for (const Case& c : {Case{0, 3}, Case{-3, 3}, Case{-5, 5}}) {
    EnText(dot, dst, c.n);
    EXPECT_EQ(cv::countNonZero(dst), c.grown * c.grown) << c.n;
    EXPECT_EQ(dst.at<uint8_t>(4 - c.grown / 2, 4 - c.grown / 2), 255) << c.n;
  }

  cv::Mat page(9, 9, CV_8UC1, cv::Scalar(255));
  page.at<uint8_t>(4, 4) = 0;
  EnText(page, dst, 3);  // a dark dot on a page grows under erosion
  EXPECT_EQ(cv::countNonZero(255 - dst), 9);
  EXPECT_EQ(dst.at<uint8_t>(0, 0), 255) << "the border counts as white, not as black";
}

TEST(ThresholdBW, DarkStrokesBecomeWhiteOnBlack) {
  for (int type : {CV_8UC3, CV_8UC4}) {
    cv::Mat m(21, 21, type, cv::Scalar::all(230));
    cv::line(m, cv::Point(3, 10), cv::Point(17, 10), cv::Scalar::all(20), 1);
    // Along the middle of the stroke the 7 x 7 mean is (42 * 230 + 7 * 20) / 49 = 200, so 20 lies
    // below 200 - 10 and turns white. Plain background, 230, is above 230 - 10 and turns black.
    // The stroke runs from x = 3 to 17, which makes 15 pixels.
    ThresholdBW(m, 7, 10);
    ASSERT_EQ(m.type(), CV_8UC1);
    EXPECT_EQ(m.at<uint8_t>(10, 10), 255);
    EXPECT_EQ(m.at<uint8_t>(3, 3), 0);
    EXPECT_EQ(cv::countNonZero(m), 15);
  }
}

TEST(ThresholdBW, OpenCvRefusalsReachTheCaller) {
  cv::Mat gray(8, 8, CV_8UC1, cv::Scalar(9));
  // Conversion to gray needs 3 or 4 channels, so an image that is already gray is refused.
  EXPECT_THROW(ThresholdBW(gray, 7, 10), cv::Exception);
  cv::Mat colour(8, 8, CV_8UC3, cv::Scalar::all(9));
  // The adaptive threshold needs an odd block size, so 4 is refused.
  EXPECT_THROW(ThresholdBW(colour, 4, 10), cv::Exception);
}

TEST(Inverse, ComplementsEveryByte) {
  const cv::Mat picture = random_picture(7, 5, CV_8UC3);
  cv::Mat m = picture.clone();
  inverse(m);
  EXPECT_EQ(m.at<cv::Vec3b>(2, 3)[1], 255 - picture.at<cv::Vec3b>(2, 3)[1]);
  inverse(m);
  EXPECT_TRUE(same_pixels(m, picture));
}

TEST(Denoise, SmoothsIntoANewImageOfTheSameKind) {
  cv::Mat speckled(9, 9, CV_8UC3, cv::Scalar::all(100));
  speckled.at<cv::Vec3b>(4, 4) = cv::Vec3b(255, 255, 255);
  const Ipl source = ipl_of(speckled);

  // The bright pixel is at most one of nine in a 3 x 3 window, so the median stays 100.
  const Ipl median{denoise(source.get(), 3)};
  ASSERT_NE(median, nullptr);
  EXPECT_TRUE(same_pixels(cv::cvarrToMat(median.get()), cv::Mat(9, 9, CV_8UC3, cv::Scalar::all(100))));

  cv::Mat expected;
  cv::GaussianBlur(speckled, expected, cv::Size(3, 3), 0, 0);
  const Ipl gaussian{denoise(source.get(), 2)};
  EXPECT_TRUE(same_pixels(cv::cvarrToMat(gaussian.get()), expected));

  const Ipl four_channels = ipl_of(random_picture(6, 4, CV_8UC4));
  const Ipl smoothed{denoise(four_channels.get(), 2)};
  EXPECT_NE(smoothed, nullptr);
}

TEST(Denoise, RefusesEmptyImagesAndUnknownKinds) {
  EXPECT_EQ(denoise(nullptr, 1), nullptr);
  const Ipl header{cvCreateImageHeader(cvSize(4, 2), IPL_DEPTH_8U, 3)};
  EXPECT_EQ(denoise(header.get(), 1), nullptr);
  const Ipl source = ipl_of(random_picture(4, 2, CV_8UC3));
  // The kinds run from 0 to 4, so 5 is the first one past the end.
  EXPECT_EQ(denoise(source.get(), 5), nullptr);
}

TEST(CPixfunc, AssignmentReturnsTheObjectItself) {
  CPixfunc a;
  const CPixfunc b;
  EXPECT_EQ(&(a = b), &a);
}
