#include "page_turn.h"

#include "failure.h"

#include <opencv2/imgproc.hpp>

#include <mutex>

namespace jwapp {
namespace {

// Fractions of the small frame that count as motion, as a changed page and as a hand.
constexpr double kMotionShare = 0.004;
constexpr double kChangeShare = 0.02;
constexpr double kHandShare = 0.004;

struct Tracker {
  bool started = false;
  cv::Mat reference;  // the settled scene after the last turn
  cv::Mat previous;
  bool moving = false;
  int still_frames = 0;
};

std::mutex tracker_mutex;
Tracker tracker;

struct Small {
  cv::Mat gray;
  double hand_share;
};

Small shrink(const cv::Mat& frame) {
  cv::Mat colour;
  cv::resize(frame, colour, {160, 120}, 0, 0, cv::INTER_AREA);
  Small small;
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

}  // namespace

void start_page_turn(const cv::Mat& frame) {
  Small small = shrink(frame);
  std::lock_guard lock(tracker_mutex);
  tracker = Tracker{true, small.gray, small.gray, false, 0};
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
  bool turned = changed_share(small.gray, tracker.reference, 25) > kChangeShare;
  tracker.reference = small.gray;
  return turned;
}

void reset_page_turn() {
  std::lock_guard lock(tracker_mutex);
  tracker = Tracker{};
}

}  // namespace jwapp
