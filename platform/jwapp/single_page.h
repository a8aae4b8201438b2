// The page a picture shows most, as the single-page cut finds it: the paper's outline where the
// print settles it, one page of a book flattened by the book's edges, or the page flattened by
// its text lines where its edges do not suffice.
#pragma once

#include "quad.h"
#include "text_line_model.h"

#include <jwapp/jwapp.h>

#include <opencv2/core.hpp>

#include <optional>
#include <string>

namespace jwapp {

// The independent first looks at a picture that the page is found from.
struct PageLooks {
  cv::Mat glance_copy;                // the picture reduced for the glance (text_glance_copy)
  std::optional<Quad> quad;           // the paper's outline by its edges
  std::optional<PrintedText> glance;  // the print at a glance
  std::optional<PageEdgeSet> book;    // an open book's outline, when looked for
};

// The looks side by side, as long as the slowest. Half is the picture halved (read_image makes
// it), or empty.
PageLooks look_at_page(const cv::Mat& picture, const cv::Mat& half);

struct SinglePage {
  cv::Mat page;
  Quad outline;          // in the picture, clockwise from the top-left
  bool of_book = false;  // a book's page flattened by the book's edges, its lines not yet levelled
};

// Throws a not-found failure naming source when neither the edges nor the print make a page.
SinglePage single_page(const cv::Mat& picture, const cv::Mat& half, const PageLooks& looks, const std::string& source);

}  // namespace jwapp
