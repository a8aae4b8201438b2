// Comparing live frames for motion, a hand and changed print to report each page turn once.
#include "page_turn.h"

#include "failure.h"

#include <opencv2/imgproc.hpp>

#include <mutex>

namespace jwapp {
namespace {

// Fractions of the small frame that count as motion and as a hand; blocks of the finer
// frame whose mean difference shows new print, and how many of them make a new page.
constexpr double kMotionShare = 0.004;
constexpr double kHandShare = 0.004;
constexpr int kBlock = 16;
constexpr double kBlockDifference = 6.0;
constexpr int kChangedBlocks = 4;

struct Tracker {
  bool started = false;
  cv::Mat reference;  // the settled scene after the last turn, fine resolution
  cv::Mat previous;   // the last frame, coarse resolution
  bool moving = false;
  int still_frames = 0;
};

std::mutex tracker_mutex;
Tracker tracker;

struct Small {
  cv::Mat gray;  // coarse, for motion
  cv::Mat fine;  // for comparing pages: print must still be visible
  double hand_share;
};

Small shrink(const cv::Mat& frame) {
  Small small;
  cv::Mat fine_colour, colour;
  cv::resize(frame, fine_colour, {320, 240}, 0, 0, cv::INTER_AREA);
  cv::cvtColor(fine_colour, small.fine, cv::COLOR_BGR2GRAY);
  cv::GaussianBlur(small.fine, small.fine, {3, 3}, 0);
  cv::resize(fine_colour, colour, {160, 120}, 0, 0, cv::INTER_AREA);
  cv::cvtColor(colour, small.gray, cv::COLOR_BGR2GRAY);
  cv::GaussianBlur(small.gray, small.gray, {3, 3}, 0);
  cv::Mat ycrcb, skin;
  cv::cvtColor(colour, ycrcb, cv::COLOR_BGR2YCrCb);
  cv::inRange(ycrcb, cv::Scalar(40, 138, 77), cv::Scalar(250, 178, 128), skin);
  small.hand_share = double(cv::countNonZero(skin)) / double(skin.total());
  return small;
}

double changed_share(const cv::Mat& a, const cv::Mat& b, int tolerance) {
  cv::Mat difference;
  cv::absdiff(a, b, difference);
  return double(cv::countNonZero(difference > tolerance)) / double(difference.total());
}

// Blocks whose mean difference is above sensor noise: a new page changes the print in
// many of them, a small shift of the book or flicker of the light in none.
int changed_blocks(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat difference, means;
  cv::absdiff(a, b, difference);
  cv::resize(difference, means, {a.cols / kBlock, a.rows / kBlock}, 0, 0, cv::INTER_AREA);
  return cv::countNonZero(means > kBlockDifference);
}

}  // namespace

void start_page_turn(const cv::Mat& frame) {
  Small small = shrink(frame);
  std::lock_guard lock(tracker_mutex);
  tracker = Tracker{true, small.fine, small.gray, false, 0};
}

bool update_page_turn(const cv::Mat& frame) {
  Small small = shrink(frame);
  std::lock_guard lock(tracker_mutex);
  if (!tracker.started) throw Failure(JW_ERR_NOT_INITIALIZED, "page-turn tracking not started");
  bool moved = changed_share(small.gray, tracker.previous, 18) > kMotionShare;
  tracker.previous = small.gray;
  if (moved) {
    tracker.moving = true;
    tracker.still_frames = 0;
    return false;
  }
  if (!tracker.moving || ++tracker.still_frames < kSettleFrames) return false;
  // Settled. A hand resting on the book is not a turn yet: wait for it to leave.
  if (small.hand_share > kHandShare) return false;
  tracker.moving = false;
  bool turned = changed_blocks(small.fine, tracker.reference) >= kChangedBlocks;
  tracker.reference = small.fine;
  return turned;
}

void reset_page_turn() {
  std::lock_guard lock(tracker_mutex);
  tracker = Tracker{};
}

}  // namespace jwapp
