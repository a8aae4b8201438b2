// Paper-or-bed masks from lightness, distance from the bed colour and closed edge outlines.
#include "paper_mask.h"

#include "halving.h"
#include "lab_colour.h"
#include "large_pictures.h"
#include "side_by_side.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace jwapp {
namespace {

cv::Mat otsu(const cv::Mat& score) {
  cv::Mat mask;
  cv::threshold(score, mask, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  return mask;
}

cv::Mat clean(const cv::Mat& mask) {
  cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, {5, 5});
  cv::Mat out;
  cv::morphologyEx(mask, out, cv::MORPH_OPEN, kernel);
  cv::morphologyEx(out, out, cv::MORPH_CLOSE, kernel);
  return out;
}

// Brightness minus colourfulness: paper is light and nearly gray.
cv::Mat lightness_score(const cv::Mat& small) {
  cv::Mat hsv;
  cv::cvtColor(small, hsv, cv::COLOR_BGR2HSV);
  std::vector<cv::Mat> channels;
  cv::split(hsv, channels);
  cv::Mat score;
  cv::addWeighted(channels[2], 1.0, channels[1], -1.0, 0, score, CV_8U);
  cv::GaussianBlur(score, score, {5, 5}, 0);
  return score;
}

// Distance of every pixel from the median colour of the picture border, which is bed
// in all but the closest framing; textured beds are averaged out by the blur first.
cv::Mat bed_distance_score(const cv::Mat& small) {
  cv::Mat blurred;
  cv::GaussianBlur(small, blurred, {9, 9}, 0);
  const cv::Mat lab = lab_of(blurred);
  const int band = std::max(2, std::min(lab.rows, lab.cols) / 40);
  cv::Mat border;
  // The picture border, where the bed shows in all but the closest framing.
  std::vector<cv::Mat> parts = {
      lab.rowRange(0, band).clone().reshape(3, 1), lab.rowRange(lab.rows - band, lab.rows).clone().reshape(3, 1),
      lab.colRange(0, band).clone().reshape(3, 1), lab.colRange(lab.cols - band, lab.cols).clone().reshape(3, 1)};
  cv::hconcat(parts, border);
  std::vector<cv::Mat> border_channels;
  cv::split(border, border_channels);
  int bed[3];
  for (int c = 0; c < 3; ++c) {
    std::vector<uchar> values(border_channels[c].begin<uchar>(), border_channels[c].end<uchar>());
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    bed[c] = values[values.size() / 2];
  }
  // Lightness counts once and each colour axis one and a half times: four times the squared
  // distance is a whole number, so the float root rounds to the byte it always did.
  cv::Mat score(lab.size(), CV_8U);
  cv::parallel_for_(cv::Range(0, lab.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      const uchar* in = lab.ptr<uchar>(y);
      uchar* out = score.ptr<uchar>(y);
      for (int x = 0; x < lab.cols; ++x) {
        const int l = in[3 * x] - bed[0], a = in[3 * x + 1] - bed[1], b = in[3 * x + 2] - bed[2];
        out[x] = cv::saturate_cast<uchar>(std::sqrt(float(4 * l * l + 9 * (a * a + b * b)) * 0.25f));
      }
    }
  });
  return score;
}

}  // namespace

cv::Mat working_view(const cv::Mat& picture, int max_side, double& scale, const cv::Mat& from) {
  // Halving steps, many times faster than an area resize by an arbitrary factor on a
  // camera-sized picture.
  // A start reduced further than the picture needs is no start: the picture itself is.
  cv::Mat small = from.empty() || halvings(picture.size(), max_side) == 0 ? picture : from;
  for (int step = halvings(small.size(), max_side); step > 0; --step) small = halved(small);
  scale = double(small.cols) / picture.cols;
  return small;
}

cv::Mat working_copy(const cv::Mat& picture, int max_side, double& scale, const cv::Mat& from) {
  const cv::Mat small = working_view(picture, max_side, scale, from);
  return small.data == picture.data || small.data == from.data ? small.clone() : small;
}

int halvings(cv::Size picture, int max_side) {
  int count = 0;
  for (; std::max(picture.width, picture.height) > max_side && std::min(picture.width, picture.height) >= 2; ++count)
    picture = {picture.width / 2, picture.height / 2};
  return count;
}

cv::Mat fill_holes(const cv::Mat& mask) {
  std::vector<std::vector<cv::Point>> contours;
  cv::Mat traced = large_picture(mask.size(), mask.type());
  mask.copyTo(traced);
  cv::findContours(traced, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  cv::Mat filled = large_picture(mask.size(), CV_8U);
  filled.setTo(0);
  cv::drawContours(filled, contours, -1, 255, cv::FILLED);
  return filled;
}

namespace {

// The region inside closed outlines of strong edges: independent of any global level,
// so it holds where uneven light makes the bed on one side as bright as the paper on the
// other.
cv::Mat edge_outline_mask(const cv::Mat& gray) {
  cv::Mat edges;
  cv::Canny(gray, edges, 30, 90);
  cv::dilate(edges, edges, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
  cv::Mat filled = fill_holes(edges);
  cv::erode(filled, filled, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
  return filled;
}

}  // namespace

cv::Mat skin_mask(const cv::Mat& small) {
  cv::Mat ycrcb, skin;
  cv::cvtColor(small, ycrcb, cv::COLOR_BGR2YCrCb);
  cv::inRange(ycrcb, cv::Scalar(40, 138, 77), cv::Scalar(250, 178, 128), skin);
  cv::morphologyEx(skin, skin, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, {3, 3}));
  return skin;
}

// Skin-coloured pixels, grown a little: a hand on the page joins it in every cue above.
// Skin colour over a quarter of the picture or more is no hand but a wooden bed or brown
// paper, and taking it away would eat into the paper along its whole border.
cv::Mat hand_mask(const cv::Mat& small) {
  cv::Mat skin = skin_mask(small);
  cv::dilate(skin, skin, cv::getStructuringElement(cv::MORPH_ELLIPSE, {5, 5}));
  if (cv::countNonZero(skin) >= int(small.total() / 4)) skin.setTo(0);
  return skin;
}

std::vector<cv::Mat> paper_masks(const cv::Mat& small, cv::Mat* hands) {
  cv::Mat gray;
  cv::cvtColor(small, gray, cv::COLOR_BGR2GRAY);
  cv::GaussianBlur(gray, gray, {5, 5}, 0);
  // The cues do not depend on each other: they run side by side, also inside another search.
  std::vector<cv::Mat> masks(kPaperCues + 1);
  side_by_side({[&] { masks[0] = clean(otsu(lightness_score(small))); },
                [&] { masks[1] = clean(otsu(bed_distance_score(small))); }, [&] { masks[2] = clean(otsu(gray)); },
                [&] { masks[kEdgeOutlineCue] = edge_outline_mask(gray); },
                [&] { masks[kPaperCues] = hand_mask(small); }});
  // Each cue again without the hand: which reading fits a page best is decided by the caller.
  const cv::Mat hand = masks.back();
  masks.pop_back();
  if (hands) *hands = hand;
  if (cv::countNonZero(hand) > int(small.total() / 200)) {
    const std::size_t cues = masks.size();
    for (std::size_t i = 0; i < cues; ++i) masks.push_back(masks[i] & ~hand);
  }
  return masks;
}

}  // namespace jwapp
