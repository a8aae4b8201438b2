// Page sizing of the PDF export, by table.
#include <gtest/gtest.h>

#include "export/pdf_page_geometry.h"

namespace {

// Runs ComputePdfPageGeometry over a table and compares the page's pixel size, density and picture
// offset, then the size in points that follows from them. A side in points is pixels * 72 / dpi,
// and the offset is half the difference between page and picture, so it is negative where the
// picture is larger than the page. The size check is tested apart, with one side too small and one
// too large.
struct GeometryCase {
  const char* name;
  int image_width, image_height, dpi, page_width_mm, page_height_mm;
  bool fit_to_page_model;
  PdfPageGeometry expected;
  float width_points, height_points;
};

// In the A5 row the density rises from 96 to 686 until 148 mm holds 3997 px, about the picture's
// 4000. The offsets are (3997 - 4000) / 2, cut to -1, and (5671 - 3000) / 2 = 1335.
const GeometryCase kCases[] = {
    {"no paper: the image's size", 1000, 1500, 200, 0, 0, false, {1000, 1500, 200, 0, 0}, 360.0f, 540.0f},
    {"A4, larger than the image: centred",
     1000,
     1500,
     300,
     210,
     297,
     false,
     {2480, 3507, 300, 740, 1003},
     595.2f,
     841.68f},
    {"A4, fit-to-page model: enlarged", 1000, 1500, 300, 210, 297, true, {1058, 1496, 128, 29, -2}, 595.125f, 841.5f},
    {"A5, smaller than the image: reduced",
     4000,
     3000,
     96,
     148,
     210,
     false,
     {3997, 5671, 686, -1, 1335},
     419.5f,
     595.2f},
};

TEST(PdfPageGeometry, SizesOffsetsAndPoints) {
  for (const GeometryCase& test : kCases) {
    SCOPED_TRACE(test.name);
    const PdfPageGeometry page = ComputePdfPageGeometry(
        test.image_width, test.image_height, test.dpi, test.page_width_mm, test.page_height_mm, test.fit_to_page_model);
    EXPECT_EQ(page.width, test.expected.width);
    EXPECT_EQ(page.height, test.expected.height);
    EXPECT_EQ(page.dpi, test.expected.dpi);
    EXPECT_EQ(page.x, test.expected.x);
    EXPECT_EQ(page.y, test.expected.y);
    EXPECT_NEAR(page.width_points(), test.width_points, 0.1f);
    EXPECT_NEAR(page.height_points(), test.height_points, 0.1f);
    EXPECT_TRUE(IsPdfPageSizeValid(page));
  }
}

TEST(PdfPageGeometry, SidesOutsideThePdfLimitsAreRefused) {
  // 2 px at 96 dpi is 1.5 pt, too small; 30000 px at 50 dpi is 43200 pt, too large. 4 px at 96 dpi
  // is exactly 3 pt and still passes.
  EXPECT_FALSE(IsPdfPageSizeValid(ComputePdfPageGeometry(2, 1000, 96, 0, 0, false)));
  EXPECT_FALSE(IsPdfPageSizeValid(ComputePdfPageGeometry(30000, 1000, 50, 0, 0, false)));
  EXPECT_TRUE(IsPdfPageSizeValid(ComputePdfPageGeometry(4, 4, 96, 0, 0, false)));
}

}  // namespace
