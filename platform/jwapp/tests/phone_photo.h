// Phone photos of book pages and sheets on a desk, ray-traced as a hand-held camera sees them:
// an open book whose pages rise from the binding (up to steep curls at the gutter) on their
// block of pages and its cover, or a single sheet, turned on a textured desk; a camera tilted
// and rolled at any framing, so that the frame may cut a page, show a strip of the facing one
// or leave the heading at the top edge; pages of prose, with a heading, or a table turned on
// its side; a hand over an edge or fingers over a margin; light falling off, dim light and a
// soft shadow; lens blur, sensor noise and JPEG loss.
#pragma once

#include "fixtures.h"

#include <opencv2/core.hpp>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace jwapp_test {

enum class Content {
  prose,           // lines of text
  heading,         // a heading in large bold letters above the prose
  sideways_table,  // a ruled table whose rows run down the page
};

enum class Desk {
  wood,
  laminate,  // light gray, speckled
  cloth,     // dark woven
};

// Where a hand lies: over one side of the main page (0 top, 1 right, 2 bottom, 3 left) with its
// fingers reaching in, or none (-1).
struct HandStyle {
  int side = -1;
  double along = 0.5;         // where along that side, 0 at its first corner (clockwise)
  double reach = 0.1;         // how far the fingertips reach onto the page, share of its width
  bool over_corner = false;   // the palm covers the corner at the start of the side
  bool outer_margin = false;  // on an open book: over the main page's outer side, whichever it is
};

struct PhonePhotoStyle {
  cv::Size frame{3264, 2448};
  bool open_book = true;  // two pages from a binding; otherwise one sheet
  double page_width_mm = 150, page_height_mm = 225;
  double gutter_curl_mm = 20;    // how high a page rises above its block near the binding
  double curl_reach = 0.3;       // share of the page width over which the rise falls back
  double sheet_curl_mm = 0;      // a single sheet's lift at its right side
  double block_mm = 15;          // thickness of the book's block of pages
  double book_turn_degrees = 0;  // the book turned on the desk: the gutter leans in the photo
  double tilt_degrees = 8;       // camera axis from the vertical
  double tilt_azimuth = 0;       // direction the camera leans from, degrees; 0 = from the foot
  double roll_degrees = 0;       // camera turned about its axis
  double focal_frames = 0.85;    // focal length in frame widths
  // The point of the book at the frame's centre, as shares of the spread's width (both pages)
  // and height, and the share of the frame's height the book's height spans.
  cv::Point2d aim{0.5, 0.5};
  double fill = 0.85;
  std::array<Content, 2> content{Content::prose, Content::prose};  // left page, right page (a sheet: [1])
  Desk desk = Desk::wood;
  HandStyle hand;
  double light = 1.0;   // overall exposure; 0.5 is a dim room
  bool shadow = false;  // a soft shadow of the photographer over part of the book
  double blur = 0.8;    // lens blur, sigma in pixels
  double noise = 3;     // sensor noise, sigma in levels (more in dim light)
  int jpeg_quality = 88;
};

struct PhonePhoto {
  cv::Mat picture;
  std::array<Page, 2> pages;                         // left and right page (a sheet: [1])
  std::array<std::vector<cv::Point2f>, 2> outlines;  // each page's border in the picture, clockwise
  std::array<double, 2> seen_area{0, 0};             // of each page inside the frame, picture pixels
  std::array<cv::Mat, 2> shown;                      // each page's paper in the frame and under no hand
  std::array<cv::Point2f, 2> binding;                // an open book's binding, top and bottom end
  int main_page = 1;                                 // the page filling most of the picture
  // Each page's lines of text the photo shows whole and unhidden, in reading order: what a
  // page cut or flattened from it should read (a sheet: [1]).
  std::array<std::string, 2> visible_text;
  // Quarter turns clockwise that bring the main page's text upright on the page (1 for a
  // table on its side), and the photo turned so that it reads upright, cropped to the main
  // page's box: what a reader gets without any flattening.
  int text_turns = 0;
  cv::Mat raw_upright;
};

PhonePhoto render_phone_photo(const PhonePhotoStyle& style, std::mt19937& random);

// An open book photographed from above, drawn from a seed: curl at the gutter from least_curl_mm
// up to 75 mm, the book turned up to 12 degrees, now and then cut by the frame at its top or
// bottom, fingers over a margin (mostly the outer one) of the page shown most, dim light, a shadow, a
// heading.
PhonePhotoStyle drawn_open_book(unsigned seed, double least_curl_mm, cv::Size frame);

// The kinds of phone photos that went wrong, each drawn at random from a seed for studies: a
// sheet whose table lies on its side, a sheet with a hand over an edge, a book page shot with a
// strip of the facing page, a curled page (a sheet or a book page) with a heading at its top,
// and a whole open book.
enum class PhotoKind {
  sideways_table,
  hand_over_edge,
  facing_strip,
  curled_heading,
  open_book,
};

PhonePhotoStyle drawn_phone_photo(PhotoKind kind, unsigned seed, double frame_scale = 1);

// How much of the paper the photo shows of a page a quadrilateral encloses, and how much more it
// encloses beyond that page's outline, both as shares of that page's paper within the frame.
struct Overlap {
  double covered = 0, beyond = 0;
};

Overlap overlap_of(const std::vector<cv::Point2f>& quad, const PhonePhoto& photo, int page);

// Whether a read holds a line of print, allowing a few misread letters: the line's closest
// stretch of the read differs from it in at most a third of its characters.
bool read_holds_line(const std::string& read, const std::string& line);

// Whether a read of a page lost a part of it that the photo shows: its first or last two
// lines, or a quarter of all its lines, are nowhere in the read (lines of six letters or more).
bool read_lost_part(const std::string& visible_text, const std::string& read);

// Drawn twins of phone photos that went wrong: each its failure and the style and seed that
// draw it.
struct PhotoTwin {
  std::string name;
  unsigned seed;
  PhonePhotoStyle style;
  // Read as the scan window's colour mode finishes the page rather than as cut: tesseract loses
  // faint print on a cut's gray paper in dim, uneven light where the finished page reads well.
  bool finished_in_colour = false;
};

std::vector<PhotoTwin> photo_twins();

// The photo a twin draws: its style rendered from its seed.
PhonePhoto twin_photo(const PhotoTwin& twin);

// The page an operation returned, turned as its text reads.
cv::Mat text_upright(const cv::Mat& page, int text_turns);

}  // namespace jwapp_test
