// Flattening a curled page from its text: the lines of print are straight and level on the
// flat page and the line starts form a straight left margin, so fitting a curled sheet seen
// by the camera to the lines found in the picture gives the page's surface without its edges.
#pragma once

#include "quad.h"

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace jwapp {

// One line of print, as ink centres from left to right in picture pixels.
using TextLine = std::vector<cv::Point2d>;

// The side of an open book's gutter holding the page wanted: the gutter as x = a + b y in
// picture pixels, and whether the page lies left of it.
struct PageSide {
  cv::Vec2d gutter;
  bool left;
};

struct PrintedText {
  std::vector<TextLine> lines;
  std::vector<TextLine> off_paper;  // lines of print off the paper holding the lines
  cv::Mat paper;                    // the paper holding them, at the working scale
  cv::Mat light;                    // the picture's light with print closed over, at that scale or half of it
  double scale = 1;
  double paper_area = 0;  // in picture pixels
  double letter = 0;      // height of a letter in picture pixels
  // Where the lines of a strip of the facing page beside them were cut off: the gutter.
  std::optional<PageSide> facing_gutter;
};

// The value a share of the way up the non-empty values in order (0.5: the median).
double percentile(std::vector<double> values, double share);

// The lines of print on the paper region holding the most letters, found in the picture
// reduced to working_side (from: as for working_copy); nullopt when there are too few, counting
// those off that paper too when off_paper_count (a flattened page, all paper however its light
// divides it).
std::optional<PrintedText> find_printed_text(const cv::Mat& picture, int working_side, const cv::Mat& from = {},
                                             bool off_paper_count = false);

struct TextLinePage {
  cv::Mat page;  // the flattened page
  Quad outline;  // its corners in the picture, clockwise from the top-left
};

// nullopt when the picture holds no block of text lines the sheet fits, or when the page
// found would be a piece of the paper seen or larger than the picture allows. Half is the
// picture halved (read_image makes it), or empty.
std::optional<TextLinePage> flatten_by_text_lines(const cv::Mat& picture, const cv::Mat& half = {});

// Whether most lines of print (as seen at a glance) run on across the gutter from its top to
// its bottom end: then the picture is of one page, whatever its edges look like.
bool lines_run_across(const PrintedText& text, const JW_Point2f (&gutter)[2]);

// The picture reduced for the first look at its text, made once for it and for finding the
// page's edges; half is the picture halved (read_image makes it), or empty.
cv::Mat text_glance_copy(const cv::Mat& picture, const cv::Mat& half);

// The first look at the text of a single page, in text_glance_copy of the picture; nullopt
// when there is too little to read there.
std::optional<PrintedText> glance_at_text(const cv::Mat& picture, const cv::Mat& glance_copy);

// Whether an outline found by the edges holds the text seen at a glance as a flat page holds
// its own, well inside the limits the working size allows: then the edges give the page.
bool glance_settles(const Quad& quad, const PrintedText& glance);

// What the text says of a page whose outline was (or was not) found by its edges.
struct TextVerdict {
  // The page flattened by its text lines when the edges do not suffice: no outline, a piece of
  // the paper holding the text, or text lines that bend, fan out or run out of the outline.
  std::optional<TextLinePage> curled;
  // False when print runs out of the outline: it is a piece of the page.
  bool outline_holds_text = true;
};

// The text at the working size, for a page its glance did not settle; half as given to
// text_glance_copy. With a side, only the print and paper on that side of the gutter count.
TextVerdict flatten_where_edges_fail(const cv::Mat& picture, const std::optional<Quad>& quad, const cv::Mat& half,
                                     const std::optional<PageSide>& side = std::nullopt);

}  // namespace jwapp
