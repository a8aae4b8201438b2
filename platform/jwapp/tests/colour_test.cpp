// Colour modes on a page photographed under uneven light: gray has equal channels, black
// and white is two-valued and keeps hairlines, seal keeps the stamp's hue, colour whitens
// the paper, auto chooses by content.
#include <jwapp/jwapp.h>

#include "fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

using namespace jwapp_test;

namespace {

const cv::Rect kStamp(500, 760, 200, 200);
const int kHairlineY = 700;

// A page with print, a one-pixel hairline, a red stamp and a blue picture, lit unevenly.
cv::Mat test_page(bool with_colour) {
  std::mt19937 random(5);
  Page page = render_page({}, random);
  cv::Mat image = page.image;
  cv::line(image, {100, kHairlineY}, {750, kHairlineY}, cv::Scalar(70, 70, 70), 1);
  if (with_colour) {
    cv::Point centre(kStamp.x + kStamp.width / 2, kStamp.y + kStamp.height / 2);
    cv::circle(image, centre, 90, cv::Scalar(40, 40, 210), 8, cv::LINE_AA);
    cv::circle(image, centre, 30, cv::Scalar(40, 40, 210), cv::FILLED, cv::LINE_AA);
    cv::rectangle(image, cv::Rect(90, 90, 220, 120), cv::Scalar(190, 110, 30), cv::FILLED);
  }
  cv::Mat gain(image.size(), CV_32FC3);
  for (int y = 0; y < image.rows; ++y)
    for (int x = 0; x < image.cols; ++x) gain.at<cv::Vec3f>(y, x) = cv::Vec3f::all(1.0f - 0.35f * x / image.cols);
  cv::Mat lit;
  image.convertTo(lit, CV_32FC3);
  lit = lit.mul(gain);
  lit.convertTo(image, CV_8UC3);
  return image;
}

cv::Mat convert(const cv::Mat& page, int mode, const TempFolder& folder, int intensity = 0) {
  cv::imwrite(folder.file("page.png").string(), page);
  auto source = wide(folder.file("page.png")), target = wide(folder.file("out.png"));
  IMG_PROCESS_PARAM param = param_with(mode);
  param.nIntensity = intensity;
  param.nStampColor = 1;
  EXPECT_EQ(JW_ColorConvert(source.c_str(), target.c_str(), &param), JW_OK);
  return cv::imread(folder.file("out.png").string(), cv::IMREAD_UNCHANGED);
}

bool equal_channels(const cv::Mat& image) {
  if (image.channels() == 1) return true;
  std::vector<cv::Mat> c;
  cv::split(image, c);
  return cv::countNonZero(c[0] != c[1]) == 0 && cv::countNonZero(c[1] != c[2]) == 0;
}

}  // namespace

TEST(ColourModes, GrayAndShadingHaveEqualChannels) {
  TempFolder folder;
  cv::Mat page = test_page(true);
  for (int mode : {JW_COLOR_GRAY, JW_COLOR_SHADING}) {
    SCOPED_TRACE(mode);
    cv::Mat out = convert(page, mode, folder, mode == JW_COLOR_SHADING ? 3 : 0);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.size(), page.size());
    EXPECT_TRUE(equal_channels(out));
  }
}

TEST(ColourModes, BlackAndWhiteIsTwoValuedAndKeepsHairlines) {
  TempFolder folder;
  cv::Mat page = test_page(false);
  for (int level : {1, 3, 5}) {
    SCOPED_TRACE(level);
    cv::Mat out = convert(page, JW_COLOR_BLACK_WHITE, folder, level);
    ASSERT_EQ(out.channels(), 1);
    EXPECT_EQ(cv::countNonZero((out != 0) & (out != 255)), 0);
    // The hairline survives along its whole length, across the dim side of the page too.
    int kept = 0;
    for (int x = 110; x < 740; ++x)
      if (out.at<uchar>(kHairlineY, x) == 0 || out.at<uchar>(kHairlineY - 1, x) == 0 ||
          out.at<uchar>(kHairlineY + 1, x) == 0)
        ++kept;
    EXPECT_GT(kept, 0.97 * 630);
    // Paper away from print stays white, also where the light is dimmest.
    EXPECT_EQ(cv::countNonZero(out(cv::Rect(780, 20, 60, 60)) == 0), 0);
  }
}

TEST(ColourModes, SealKeepsTheStampHueAndTurnsTheRestBlackAndWhite) {
  TempFolder folder;
  cv::Mat out = convert(test_page(true), JW_COLOR_SEAL, folder, 3);
  ASSERT_EQ(out.channels(), 3);
  cv::Mat hsv;
  cv::cvtColor(out(kStamp), hsv, cv::COLOR_BGR2HSV);
  cv::Mat red_low, red_high;
  cv::inRange(hsv, cv::Scalar(0, 80, 60), cv::Scalar(10, 255, 255), red_low);
  cv::inRange(hsv, cv::Scalar(170, 80, 60), cv::Scalar(180, 255, 255), red_high);
  EXPECT_GT(cv::countNonZero(red_low | red_high), 3000);
  // The blue picture is not a stamp: it becomes black and white.
  cv::Mat picture = out(cv::Rect(100, 100, 200, 100));
  EXPECT_TRUE(equal_channels(picture));
}

TEST(ColourModes, ColourWhitensPaperAndKeepsColours) {
  TempFolder folder;
  cv::Mat out = convert(test_page(true), JW_COLOR_COLOUR, folder);
  ASSERT_EQ(out.channels(), 3);
  cv::Mat dim_paper;
  cv::cvtColor(out(cv::Rect(780, 20, 60, 60)), dim_paper, cv::COLOR_BGR2GRAY);
  EXPECT_GE(cv::mean(dim_paper)[0], 245.0);
  cv::Scalar picture = cv::mean(out(cv::Rect(110, 110, 180, 80)));
  EXPECT_GT(picture[0], picture[2] + 80);  // still blue
}

TEST(ColourModes, AutoChoosesColourOnlyForColourfulPagesAndUnchangedKeepsPixels) {
  TempFolder folder;
  EXPECT_EQ(convert(test_page(true), JW_COLOR_AUTO, folder).channels(), 3);
  EXPECT_EQ(convert(test_page(false), JW_COLOR_AUTO, folder).channels(), 1);
  cv::Mat page = test_page(true);
  cv::Mat same = convert(page, JW_COLOR_UNCHANGED, folder);
  EXPECT_EQ(cv::norm(same, page, cv::NORM_INF), 0.0);
}
