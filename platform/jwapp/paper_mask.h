// Separating paper from the bed at a small working resolution.
#pragma once

#include <opencv2/core.hpp>

#include <cstddef>
#include <vector>

namespace jwapp {

// Candidate masks (255 = paper) of a small BGR picture, one per cue: brightness against
// colourfulness, distance from the bed colour seen at the picture border, plain gray,
// closed edge outlines; and each again without a hand when one is seen. Hands, when given,
// receives the hand_mask of the picture they were made with.
std::vector<cv::Mat> paper_masks(const cv::Mat& small, cv::Mat* hands = nullptr);

// How many cues paper_masks reads before their copies without the hand, and where among them the
// closed edge outlines lie (their copy lies kPaperCues further on).
constexpr std::size_t kPaperCues = 4, kEdgeOutlineCue = 3;

// Skin-coloured pixels of a small BGR picture, grown a little: hands on the page.
cv::Mat hand_mask(const cv::Mat& small);

// Skin-coloured pixels of a small BGR picture as they are, without specks: hand_mask before it
// grows them.
cv::Mat skin_mask(const cv::Mat& small);

// Fills the holes (text, pictures) of every component of a mask.
cv::Mat fill_holes(const cv::Mat& mask);

// The picture halved until its longer side is at most max_side (never enlarged); scale
// is the factor applied. From, when given, is a copy working_copy made of the same picture
// for a larger side, or the picture halved: its halvings are not made again, and the result
// is the same (a picture that needs no halving is its own start).
cv::Mat working_copy(const cv::Mat& picture, int max_side, double& scale, const cv::Mat& from = {});

// As working_copy for a caller that only reads it: a start already small enough is given
// back as it is, not copied.
cv::Mat working_view(const cv::Mat& picture, int max_side, double& scale, const cv::Mat& from = {});

// How many times working_copy halves a picture of that size.
int halvings(cv::Size picture, int max_side);

}  // namespace jwapp
