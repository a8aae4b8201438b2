// Page-turn tracking on live frames: a turn is reported once, after the scene has settled
// with the page changed and no hand left over it.
#pragma once

#include <opencv2/core.hpp>

namespace jwapp {

void start_page_turn(const cv::Mat& frame);

// True once per turn; throws Failure(JW_ERR_NOT_INITIALIZED) before the start.
bool update_page_turn(const cv::Mat& frame);

void reset_page_turn();

// Frames of stillness the scene needs before a turn counts (a quarter second at 30 fps).
constexpr int kSettleFrames = 8;

}  // namespace jwapp
