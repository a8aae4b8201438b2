// A page's edge outline left open along a foot as dark as the bed is closed between the lower
// ends of its outer sides, and one broken by a short faint stretch across the gap, and only there:
// the stepped rims of the print's filled blocks end no line, or every printed page would be
// bridged across its print.
#include "outline_gaps.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <utility>
#include <vector>

namespace {

const cv::Size kPicture{300, 240};
const cv::Point kInside{150, 100};
// A spread's outline from the fold's foot round the left page's foot, up its side, across the top
// and down the right page's side to its lower corner: the right page's foot is missing.
const std::vector<cv::Point> kOpenAtTheFoot{{150, 214}, {45, 200}, {40, 20}, {260, 24}, {262, 196}};

// Print as the edge cue fills it: blocks of lines whose rims step a pixel or two in and out.
void draw_print(cv::Mat& mask) {
  for (int y = 130; y < 180; ++y) {
    const int in = (y * 7) % 5, out = (y * 11) % 4;
    mask.row(y).colRange(70 + in, 190 + out).setTo(255);
  }
}

// Whether the bed beyond the outline reaches the point.
bool bed_reaches(const cv::Mat& outline, cv::Point point) {
  cv::Mat bed = outline.clone();
  cv::floodFill(bed, cv::Point(0, kPicture.height - 1), 128);
  return bed.at<uchar>(point) == 128;
}

TEST(OutlineGaps, FootMissingUnderOnePageIsBridgedBetweenTheOuterSides) {
  cv::Mat outline = cv::Mat::zeros(kPicture, CV_8U);
  cv::polylines(outline, kOpenAtTheFoot, false, 255);
  draw_print(outline);
  ASSERT_TRUE(bed_reaches(outline, kInside));
  EXPECT_FALSE(bed_reaches(jwapp::with_foot_bridged(outline), kInside));
}

// The gap between the fold's foot and the right page's foot, in the binding's shade, is closed
// where it is short; one wider than a twelfth of the picture is left open.
TEST(OutlineGaps, ShortGapAtTheFoldIsBridgedAndAWideOneLeftOpen) {
  for (const auto& [gap, closed] : {std::pair{12, true}, std::pair{20, true}, std::pair{60, false}}) {
    std::vector<cv::Point> open = kOpenAtTheFoot;
    open.push_back({150 + gap, 212});
    cv::Mat outline = cv::Mat::zeros(kPicture, CV_8U);
    cv::polylines(outline, open, false, 255);
    draw_print(outline);
    ASSERT_TRUE(bed_reaches(outline, kInside)) << gap;
    EXPECT_EQ(bed_reaches(jwapp::with_short_gaps_bridged(outline), kInside), !closed) << gap;
  }
}

TEST(OutlineGaps, PrintAloneOrAClosedOutlineIsLeftAsItIs) {
  cv::Mat print = cv::Mat::zeros(kPicture, CV_8U);
  draw_print(print);
  cv::Mat closed = print.clone();
  cv::polylines(closed, kOpenAtTheFoot, true, 255);
  for (const auto bridged : {jwapp::with_foot_bridged, jwapp::with_short_gaps_bridged}) {
    EXPECT_EQ(cv::countNonZero(bridged(print) != print), 0);
    EXPECT_EQ(cv::countNonZero(bridged(closed) != closed), 0);
  }
}

}  // namespace
