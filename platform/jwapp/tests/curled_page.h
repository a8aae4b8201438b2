// Generated hand-held photographs of one curled page: the paper lifts off the bed on one or
// both sides as a cylinder of known profile and is seen by a pinhole camera tilted away
// from the vertical, so that text lines bend and recede; edges may leave the frame or touch
// its border, and a hand may hold one side.
#pragma once

#include "fixtures.h"

#include <opencv2/core.hpp>

#include <random>
#include <string>
#include <vector>

namespace jwapp_test {

struct CurledPageStyle {
  cv::Size frame{2000, 1500};
  double curl_mm = 30;           // largest height of the paper above the bed
  bool curl_both_sides = false;  // otherwise only the right side lifts
  double tilt_degrees = 25;      // camera axis from the vertical
  double tilt_azimuth = 0;       // direction the camera leans from, degrees; 0 = from the page's foot
  double roll_degrees = 0;       // camera turned about its axis
  double page_fill = 0.8;        // share of the frame height the page spans
  // Sides of the page pushed out of the frame (0 left, 1 top, 2 right, 3 bottom), each by
  // out_share of the page's extent; 0 makes the side touch the border.
  std::vector<int> sides_out;
  double out_share = 0.04;
  Bed bed = Bed::dark;
  bool hand = false;  // fingers over the left or right margin
  double noise = 2;
};

struct CurledPage {
  cv::Mat picture;
  Page page;
  // The photo turned upright by the camera's roll and cropped to the page's box: what a
  // reader gets without any flattening.
  cv::Mat raw_crop;
  std::vector<cv::Point2f> outline;  // the page's border in the picture, clockwise
  double paper_area = 0;             // of the page inside the frame, in picture pixels
};

CurledPage render_curled_page(const CurledPageStyle& style, std::mt19937& random);

// Named study cases: each class (a bed, or a hand) over curls of 10-40 mm, tilts of
// 15-35 degrees and one or two edges out of the frame or touching it.
struct CurledCase {
  std::string page_class;
  unsigned seed;
  CurledPageStyle style;
};

std::vector<CurledCase> curled_cases();

}  // namespace jwapp_test
