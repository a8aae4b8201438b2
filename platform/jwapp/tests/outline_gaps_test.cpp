// A page's edge outline left open along a foot as dark as the bed is closed between the lower
// ends of its outer sides, and only there: the stepped rims of the print's filled blocks end no
// line, or every printed page would be bridged across its print. An outline whose foot breaks
// off a few pixels short of the binding's V is joined across the break, one within reach only,
// and one broken by a short faint stretch across the gap.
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

// The outline two pixels wide, its left page's foot ending seven pixels short of the binding's
// V at the fold's foot, a filled wedge the right page's foot runs into.
cv::Mat broken_at_the_v() {
  cv::Mat outline = cv::Mat::zeros(kPicture, CV_8U);
  const std::vector<cv::Point> sides{{141, 212}, {45, 200}, {40, 20}, {260, 24}, {262, 196}, {156, 212}};
  cv::polylines(outline, sides, false, 255);
  std::vector<cv::Point> below = sides;
  for (cv::Point& point : below) point.y += 1;
  cv::polylines(outline, below, false, 255);
  cv::circle(outline, {152, 212}, 4, 255, cv::FILLED);
  return outline;
}

TEST(OutlineGaps, BreakShortOfTheBindingsVIsBridgedWithinReach) {
  const cv::Mat outline = broken_at_the_v();
  ASSERT_TRUE(bed_reaches(outline, kInside));
  EXPECT_FALSE(bed_reaches(jwapp::with_breaks_bridged(outline, 8), kInside));
  EXPECT_TRUE(bed_reaches(jwapp::with_breaks_bridged(outline, 4), kInside));
}

// The print's stepped rims end no line, and a speck of the bed's pattern beside a line's end is
// no part to join it to.
TEST(OutlineGaps, PrintAndSpecksOfTheBedAreNotJoined) {
  cv::Mat outline = cv::Mat::zeros(kPicture, CV_8U);
  draw_print(outline);
  cv::line(outline, {60, 60}, {100, 60}, 255);
  outline(cv::Rect(105, 59, 2, 2)).setTo(255);
  EXPECT_EQ(cv::countNonZero(jwapp::with_breaks_bridged(outline, 8) != outline), 0);
}

}  // namespace
