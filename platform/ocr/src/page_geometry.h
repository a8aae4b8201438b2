// Sizes the word-processor writers take from the layout: the page in twips, text in half-points.
#pragma once

#include "ocr/engine.h"

namespace ocr {

struct PageTwips {
  int width = 0;
  int height = 0;
};

// Mode 2: the parameters' size; otherwise the picture's size at its resolution.
PageTwips page_twips(const PageLayout& page, const RtfExportParams& params);

// Font size of a paragraph from its median line height, in half-points.
int paragraph_half_points(const Paragraph& paragraph, int resolution);

// The paragraph's lines joined into one text (words by spaces), UTF-8.
std::string paragraph_text(const Paragraph& paragraph);

}  // namespace ocr
