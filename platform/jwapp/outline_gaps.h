// Closing the gaps of a page's edge outline that the edge cue leaves open.
#pragma once

#include <opencv2/core.hpp>

namespace jwapp {

// The edge cue's mask with the hands' rim drawn as outline where the hands are taken away: a
// page's edge running under the fingers is broken there, and the hand's rim joins its two
// parts. The hands themselves, with their rim, are taken away again after filling.
cv::Mat with_hand_rim(const cv::Mat& outline, const cv::Mat& hands);

// The hands with their rim: what is taken away from a region filled with_hand_rim.
cv::Mat hands_with_rim(const cv::Mat& hands);

// An outline whose thin lines end a few pixels short of another part of it (as a page's foot
// leaving the frame breaks off at the binding's V) joined there: each end of a thin line to the
// nearest pixel of another part within reach.
cv::Mat with_breaks_bridged(const cv::Mat& outline, int reach);

// An outline's short gaps closed, where a stretch of a page's edge a twelfth of the picture
// across at most steps too little against the bed (a page's foot in the binding's shade): each
// end of a thin line joined to the nearest other end within that reach.
cv::Mat with_short_gaps_bridged(const cv::Mat& outline);

// An outline whose foot is missing between two outer sides that reach it (the foot as dark as
// the bed beside it) closed by a line between the sides' lower ends: the two ends of thin
// outline in the picture's lower half farthest apart across, a good part of the picture apart
// and at nearly one height, as a page's foot runs.
cv::Mat with_foot_bridged(const cv::Mat& outline);

}  // namespace jwapp
