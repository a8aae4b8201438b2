// Page sizing of the PDF export.
#include "export/pdf_page_geometry.h"

#include <algorithm>

namespace {

// Works out page size, resolution and centring offsets in image pixels, and tests the result
// against the page limits. The image is never resampled: fitting it changes the page's dpi
// instead.
constexpr double kMillimetresPerInch = 25.4;

// Truncates: 210 mm at 300 dpi is 2480.3, so 2480.
int pixels(int millimetres, int dpi) { return static_cast<int>(millimetres / kMillimetresPerInch * dpi); }

}  // namespace

PdfPageGeometry ComputePdfPageGeometry(int image_width, int image_height, int dpi, int page_width_mm,
                                       int page_height_mm, bool fit_to_page_model) {
  PdfPageGeometry page;
  page.dpi = dpi;
  if (page_width_mm == 0 && page_height_mm == 0) {
    page.width = image_width;
    page.height = image_height;
    return page;
  }
  page.width = pixels(page_width_mm, dpi);
  page.height = pixels(page_height_mm, dpi);
  if (image_width > 0 && image_height > 0 &&
      (fit_to_page_model || page.width < image_width || page.height < image_height)) {
    // The smaller ratio makes both sides fit. A 4960 x 3507 image on 210 x 297 mm at 300 dpi gives
    // 0.5, so 600 dpi, a page of 4960 x 7015 and y = 1754.
    const float scale = std::min(static_cast<float>(page.width) / static_cast<float>(image_width),
                                 static_cast<float>(page.height) / static_cast<float>(image_height));
    // A page side of 0 would otherwise divide by zero.
    if (scale > 0) {
      page.dpi = static_cast<int>(static_cast<float>(dpi) / scale);
      page.width = pixels(page_width_mm, page.dpi);
      page.height = pixels(page_height_mm, page.dpi);
    }
  }
  page.x = (page.width - image_width) / 2;
  page.y = (page.height - image_height) / 2;
  return page;
}

bool IsPdfPageSizeValid(const PdfPageGeometry& geometry) {
  // Tested first because the point sizes divide by dpi.
  if (geometry.dpi <= 0) {
    return false;
  }
  const float width = geometry.width_points();
  const float height = geometry.height_points();
  return width >= 3.0f && width <= 14400.0f && height >= 3.0f && height <= 14400.0f;
}
