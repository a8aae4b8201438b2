// Generated camera pictures with known ground truth: pages of known text and ruled lines
// placed on varied beds with perspective, uneven light, noise, a hand and JPEG loss, and
// book spreads bent by a known curl model.
#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace jwapp_test {

struct Page {
  cv::Mat image;           // BGR
  std::string text;        // the printed words, lines separated by '\n'
  std::vector<int> rules;  // y of the blue ruled lines (rows of image)
};

struct PageStyle {
  cv::Size size{850, 1100};
  int font_height = 26;
  bool ruled = false;      // blue lines between the text lines
  double rule_drop = 0.5;  // of each rule below its line's baseline, in font heights (negative: above)
  bool colour_picture = false;
};

// A page of English words in a free font.
Page render_page(const PageStyle& style, std::mt19937& random);

enum class Bed {
  dark,
  gray,
  wood,
  checker,
  green,
  light
};

cv::Mat bed_picture(cv::Size size, Bed bed, std::mt19937& random);

struct SceneStyle {
  cv::Size frame{1600, 1200};
  Bed bed = Bed::dark;
  double page_share = 0.55;  // of the frame area
  double tilt_degrees = 0;   // rotation of the page on the bed
  double perspective = 0;    // largest tilt of the page out of the bed plane, degrees
  bool uneven_light = false;
  bool hand = false;     // a hand over one side of the page
  double noise = 0;      // sigma of added sensor noise
  int jpeg_quality = 0;  // 0: no JPEG round trip
};

struct Scene {
  cv::Mat picture;
  std::array<cv::Point2f, 4> corners;  // clockwise from top-left
};

Scene place_page(const cv::Mat& page, const SceneStyle& style, std::mt19937& random);

// A scene style drawn at random for case number i of a study.
SceneStyle varied_style(int i, std::mt19937& random);

struct SpreadStyle {
  cv::Size frame{2000, 1400};
  double curl = 0.10;          // page height above the bed near the gutter, share of page width
  double camera_height = 2.2;  // camera distance, in page widths
  bool uneven_light = false;
  Bed bed = Bed::dark;
  bool hands = false;       // a hand holding each outer edge
  double lean_degrees = 0;  // the book turned on the bed (or the camera about its axis)
  double turn_degrees = 0;  // the book turned about its gutter's direction: the right page recedes
  double cut_top = 0;       // share of the page height pushed out of the frame at the top
  double cut_bottom = 0;    // and at the bottom
};

struct Spread {
  cv::Mat picture;
  Page left, right;
  float gutter_x;                      // gutter in the picture at mid height
  std::array<cv::Point2f, 2> gutter;   // its top and bottom end in the picture
  std::array<cv::Point2f, 4> corners;  // outer corners of the book, clockwise from top-left; may lie off the frame
  float page_width, page_height;       // of one flat page in picture pixels
};

Spread render_spread(const SpreadStyle& style, std::mt19937& random);

// A book drawn at random from what a camera meets: leaning up to 4 degrees, cut by the frame
// at the top or bottom, on any bed, with hands, turned, curled and lit unevenly by chance.
SpreadStyle drawn_cut_spread_style(std::mt19937& random);

// Departure of each blue ruled line from a straight line, as a share of the page height, from
// the top rule down; rules are traced column by column through their blue pixels.
std::vector<double> rule_bends(const cv::Mat& page);

// Slope (rows per column) of each blue ruled line, from the top rule down.
std::vector<double> rule_tilts(const cv::Mat& page);

// Writes and compresses like a camera would.
cv::Mat jpeg_round_trip(const cv::Mat& picture, int quality);

// Text read by the tesseract command (English), or empty when it fails.
std::string ocr(const cv::Mat& image, const std::string& scratch_folder);

// Character error rate of recognised against truth, whitespace runs counted as one space.
double character_error_rate(const std::string& truth, const std::string& recognised);

}  // namespace jwapp_test
