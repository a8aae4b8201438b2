// Live frames: several documents on the bed, and page turns reported once per turn,
// after the page has settled, never while a hand moves or rests on the book.
#include <jwapp/jwapp.h>

#include "fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstring>

using namespace jwapp_test;

namespace {

// Frames arrive with rows padded to a multiple of 4 bytes.
std::vector<unsigned char> padded(const cv::Mat& frame) {
  std::size_t stride = (std::size_t(frame.cols) * 24 + 31) / 32 * 4;
  std::vector<unsigned char> bytes(stride * frame.rows, 0);
  for (int y = 0; y < frame.rows; ++y) std::memcpy(&bytes[y * stride], frame.ptr(y), frame.cols * 3);
  return bytes;
}

cv::Mat small_page(unsigned seed) {
  std::mt19937 random(seed);
  PageStyle style;
  style.size = {300, 390};
  style.font_height = 12;
  return render_page(style, random).image;
}

// A book page seen from above with an optional hand; pages differ by their text.
cv::Mat book_frame(const cv::Mat& page, std::optional<cv::Point> hand, double lift) {
  cv::Mat frame(480, 642, CV_8UC3, cv::Scalar(30, 28, 32));
  cv::Rect where(170, 45, page.cols, page.rows);
  page.copyTo(frame(where));
  if (lift > 0) {
    // The turning leaf: a shaded band sweeping over the page.
    int width = int(page.cols * lift);
    cv::rectangle(frame, cv::Rect(where.x + page.cols - width, where.y, width, page.rows), cv::Scalar(180, 185, 190),
                  cv::FILLED);
  }
  if (hand) {
    cv::ellipse(frame, *hand, {70, 55}, 0, 0, 360, cv::Scalar(120, 160, 215), cv::FILLED, cv::LINE_AA);
    cv::line(frame, *hand, *hand + cv::Point(-110, -10), cv::Scalar(120, 160, 215), 24, cv::LINE_AA);
  }
  cv::Mat noise(frame.size(), CV_16SC3);
  cv::randn(noise, 0, 2.0);
  cv::Mat noisy;
  frame.convertTo(noisy, CV_16SC3);
  noisy += noise;
  noisy.convertTo(frame, CV_8UC3);
  return frame;
}

struct Step {
  int frames;
  bool page_b;
  std::optional<cv::Point> hand_from = std::nullopt, hand_to = std::nullopt;
  double lift = 0;
};

// Runs the steps and returns the frame numbers on which a turn was reported.
std::vector<int> run(const std::vector<Step>& steps) {
  cv::Mat page_a = small_page(61), page_b = small_page(62);
  cv::Mat first = book_frame(page_a, std::nullopt, 0);
  auto bytes = padded(first);
  EXPECT_EQ(JW_PageTurningDetectFromData_Init(bytes.data(), first.cols, first.rows, 2, 0, 0), JW_OK);
  std::vector<int> reports;
  int number = 0;
  for (const Step& step : steps)
    for (int i = 0; i < step.frames; ++i, ++number) {
      std::optional<cv::Point> hand;
      if (step.hand_from) {
        double t = step.frames > 1 ? double(i) / (step.frames - 1) : 0;
        hand = *step.hand_from + (*step.hand_to - *step.hand_from) * t;
      }
      cv::Mat frame = book_frame(step.page_b ? page_b : page_a, hand, step.lift);
      bytes = padded(frame);
      int result = JW_PageTurningDetectFromData_Update(bytes.data(), frame.cols, frame.rows, 0, 0);
      EXPECT_TRUE(result == 0 || result == 1) << result;
      if (result == 1) reports.push_back(number);
    }
  return reports;
}

const cv::Point kOutside(760, 300), kOnPage(420, 260);

}  // namespace

TEST(PageTurn, OneReportPerTurnAfterTheHandHasGone) {
  std::vector<Step> turn = {
      {20, false},                                             // still book
      {10, false, kOutside, kOnPage},                          // hand comes in
      {12, false, kOnPage, kOnPage},                           // hand rests on the page
      {8, false, kOnPage, kOnPage + cv::Point(-150, 0), 0.5},  // leaf lifted and turned
      {8, true, kOnPage + cv::Point(-150, 0), kOutside},       // new page, hand leaves
      {20, true},                                              // settled
  };
  std::vector<Step> twice = turn;
  for (Step step : turn) {
    step.page_b = !step.page_b;
    twice.push_back(step);
  }
  std::vector<int> reports = run(twice);
  ASSERT_EQ(reports.size(), 2u);
  // Each report comes once the hand has left (frames 58 and 136) and the scene has
  // settled for a quarter second, before the next turn starts.
  EXPECT_GE(reports[0], 58 + 7);
  EXPECT_LT(reports[0], 78);
  EXPECT_GE(reports[1], 136 + 7);
}

TEST(PageTurn, NoReportForAHandThatComesRestsAndGoes) {
  std::vector<int> reports = run({{15, false},
                                  {10, false, kOutside, kOnPage},
                                  {40, false, kOnPage, kOnPage},
                                  {10, false, kOnPage, kOutside},
                                  {20, false}});
  EXPECT_TRUE(reports.empty());
}

TEST(PageTurn, UpdateBeforeInitAndBadFramesAreErrorsNotTurns) {
  JW_AppRelease();  // forgets any tracking
  cv::Mat frame(480, 642, CV_8UC3, cv::Scalar(40, 40, 40));
  auto bytes = padded(frame);
  EXPECT_EQ(JW_PageTurningDetectFromData_Update(bytes.data(), 642, 480, 0, 0), JW_ERR_NOT_INITIALIZED);
  EXPECT_EQ(JW_PageTurningDetectFromData_Init(nullptr, 642, 480, 2, 0, 0), JW_ERR_ARGUMENT);
  EXPECT_EQ(JW_PageTurningDetectFromData_Init(bytes.data(), 0, 480, 2, 0, 0), JW_ERR_READ);
}

TEST(MultiPage, FindsEveryDocumentOnTheBed) {
  cv::Mat bed(960, 1282, CV_8UC3, cv::Scalar(35, 30, 30));
  std::vector<cv::RotatedRect> documents = {
      {{300, 260}, {360, 240}, 8}, {{900, 280}, {300, 420}, -12}, {{640, 740}, {520, 260}, 3}};
  for (std::size_t i = 0; i < documents.size(); ++i) {
    cv::Point2f corners[4];
    documents[i].points(corners);
    std::vector<cv::Point> polygon(corners, corners + 4);
    cv::fillConvexPoly(bed, polygon, cv::Scalar(230, 235, 238), cv::LINE_AA);
    cv::putText(bed, "receipt " + std::to_string(i), cv::Point(documents[i].center) - cv::Point(60, 0),
                cv::FONT_HERSHEY_SIMPLEX, 0.9, cv::Scalar(40, 40, 40), 2);
  }
  bed = jpeg_round_trip(bed, 85);
  auto bytes = padded(bed);
  JW_MultiPageCorners pages{};
  ASSERT_EQ(JW_DetectMultiPageFromData(bytes.data(), bed.cols, bed.rows, &pages, 2), JW_OK);
  ASSERT_EQ(pages.Count, 3);
  for (const auto& document : documents) {
    cv::Point2f truth[4];
    document.points(truth);
    bool matched = false;
    for (int p = 0; p < pages.Count && !matched; ++p) {
      double worst = 0;
      for (const cv::Point2f& t : truth) {
        double nearest = 1e9;
        for (const JW_Point2f& c : pages.Pages[p].Corners)
          nearest = std::min(nearest, double(std::hypot(c.x - t.x, c.y - t.y)));
        worst = std::max(worst, nearest);
      }
      matched = worst < 0.02 * std::hypot(document.size.width, document.size.height);
    }
    EXPECT_TRUE(matched) << document.center;
  }
  cv::Mat empty(960, 1282, CV_8UC3, cv::Scalar(35, 30, 30));
  bytes = padded(empty);
  pages = {};
  EXPECT_EQ(JW_DetectMultiPageFromData(bytes.data(), empty.cols, empty.rows, &pages, 2), JW_ERR_NOT_FOUND);
  EXPECT_EQ(pages.Count, 0);
  PageCorners single{};
  EXPECT_EQ(JW_DetectSinglePageFromData(bytes.data(), empty.cols, empty.rows, &single, nullptr), JW_ERR_NOT_FOUND);
}
