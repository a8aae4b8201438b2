// Printed paper: a demo page's text (and codes) laid out and drawn at a given resolution.
#pragma once

#include "page_text.h"

#include <opencv2/core.hpp>

#include <string>

namespace demo {

// The font files the pages are printed in; loaded once, before any page is drawn.
struct FontFiles {
  std::string body;     // a serif face for the paragraphs
  std::string heading;  // a bold face for headings
  std::string digits;   // the face under the EAN-13 bars
};

bool load_fonts(const FontFiles& files, std::string& error);

struct PaperStyle {
  cv::Size2d size_mm;
  double top_mm, bottom_mm, inner_mm, outer_mm;  // margins
  bool left_hand = false;                        // a book's left page: the inner margin is on the right
  double body_pt, heading_pt;
  bool indented = false;  // book setting: paragraphs indented, no space between them
};

// A book page of 148 x 210 mm, and an A4 sheet.
PaperStyle book_page_style(bool left_hand);
PaperStyle sheet_style();

// The page as printed, BGR, px_per_mm pixels a millimetre.
cv::Mat print_page(const PageText& text, const PaperStyle& style, double px_per_mm);

}  // namespace demo
