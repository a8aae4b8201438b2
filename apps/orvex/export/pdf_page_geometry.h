// Where an image lands on a PDF page: page size at the image's resolution and the centring offsets.
#pragma once

struct PdfPageGeometry {
  int width = 0;  // page size in image pixels
  int height = 0;
  int dpi = 96;  // pixels per inch of the page; may differ from the image's own
  int x = 0;     // offsets of the image, truncated toward zero, can be negative
  int y = 0;

  float width_points() const { return static_cast<float>(width) / static_cast<float>(dpi) * 72.0f; }
  float height_points() const { return static_cast<float>(height) / static_cast<float>(dpi) * 72.0f; }
};

// With both millimetre sizes 0 the page is the image. Otherwise the image keeps its printed size
// on the paper, but is fitted (enlarged or reduced) on fit-to-page models and reduced when larger.
PdfPageGeometry ComputePdfPageGeometry(int image_width, int image_height, int dpi, int page_width_mm,
                                       int page_height_mm, bool fit_to_page_model);

// libharu refuses a page side outside these (points).
bool IsPdfPageSizeValid(const PdfPageGeometry& geometry);
