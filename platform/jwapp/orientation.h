// Turning a page upright by its text lines.
#pragma once

#include <opencv2/core.hpp>

#include <optional>

namespace jwapp {

// The turn (a cv::RotateFlags value) that sets the page's lines of print across and, for
// Latin print, right side up; nullopt when the page is upright or its orientation unclear.
std::optional<int> upright_turn(const cv::Mat& page);

// Depth, in pixels of a page of that size, of the strip along each edge that upright_turn
// does not look at: changes there leave its answer as it is.
int unread_margin(cv::Size page);

// The page turned as cv::rotate turns it (turn: a cv::RotateFlags value), in bands of rows side
// by side: OpenCV turns a picture on one thread.
cv::Mat turned_page(const cv::Mat& page, int turn);

}  // namespace jwapp
