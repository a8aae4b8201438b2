// Rendering PDF pages, compared with pdftoppm.
#include "file_test_support.h"

#include <cstdlib>

using namespace files_test;

namespace {

// Renders pages of PDFs that the library itself has just written, and checks size, colours and
// refusals. A test first calls make_pdf to put a gradient page in its folder, then render, which
// also checks what a failed call leaves in the pixel pointer.
class PdfRender : public FilesTest {
 protected:
  // A one-page PDF of a colour gradient, width x height points.
  void make_pdf(const std::string& name, int width, int height) {
    const std::vector<uint8_t> pixels = gradient(width, height, 24);
    // At 72 dpi one pixel becomes one point. A failed ASSERT leaves only this helper, not the test
    // that called it.
    ASSERT_EQ(TIL_DIB_To_PDF(handle_, TIL_DIB_RGB, width, height, pixels.data(), 72, 72, 95, wide(name).c_str()), 0);
  }

  struct Rendered {
    int code = -1;
    int width = 0;
    int height = 0;
    Block pixels;
  };

  Rendered render(const std::string& name, int page, int fmt, int dpi) {
    Rendered result;
    // Address 1 is a marker that shows whether the call wrote to the pointer at all.
    unsigned char* pixels = reinterpret_cast<unsigned char*>(1);
    result.code = TIL_PDF_To_DIB(handle_, wide(name).c_str(), page, fmt, dpi, &result.width, &result.height, &pixels);
    // Only a successful call gives pixels to own; Block must never get the marker, which it would
    // try to free. On failure, codes up to TIL_ERROR_INVALID_DIB_FORMAT must leave the marker in
    // place, and the higher ones must have set the pointer to null.
    if (result.code == 0)
      result.pixels.reset(pixels);
    else
      EXPECT_EQ(pixels, result.code <= TIL_ERROR_INVALID_DIB_FORMAT ? reinterpret_cast<unsigned char*>(1) : nullptr);
    return result;
  }
};

TEST_F(PdfRender, PagesLookAsPdftoppmDrawsThem) {
  make_pdf("page.pdf", 120, 80);
  const Rendered rgb = render("page.pdf", 1, TIL_DIB_RGB, 72);
  ASSERT_EQ(rgb.code, 0);
  ASSERT_EQ(rgb.width, 120);
  ASSERT_EQ(rgb.height, 80);
  ASSERT_EQ(run("pdftoppm -r 72 '" + path("page.pdf") + "' '" + path("ref") + "'").status, 0);
  const std::vector<uint8_t> ppm = read_file(path("ref-1.ppm"));
  // The PPM header varies in length, so it is measured from the end: the last 120 * 80 * 3 = 28800
  // bytes are the pixels.
  const size_t header = ppm.size() - 120u * 80u * 3u;
  long difference = 0;
  // Rendered rows lie stride(120, 24) bytes apart and the PPM's 360, so each side needs its own
  // offset.
  for (int y = 0; y < 80; ++y)
    for (int i = 0; i < 120 * 3; ++i)
      difference += std::abs(int(rgb.pixels.get()[static_cast<size_t>(y) * stride(120, 24) + static_cast<size_t>(i)]) -
                             int(ppm[header + static_cast<size_t>(y) * 360 + static_cast<size_t>(i)]));
  // Decoders differ by a level or two; a flipped row order or swapped channels would differ by far more.
  EXPECT_LT(double(difference) / (120.0 * 80 * 3), 10.0);

  // The same page in BGR must hold the first pixel's bytes 0 and 2 exchanged.
  const Rendered bgr = render("page.pdf", 1, TIL_DIB_BGR, 72);
  ASSERT_EQ(bgr.code, 0);
  EXPECT_EQ(bgr.pixels.get()[0], rgb.pixels.get()[2]);
  EXPECT_EQ(bgr.pixels.get()[2], rgb.pixels.get()[0]);
  const Rendered gray = render("page.pdf", 1, TIL_DIB_GRAY, 72);
  ASSERT_EQ(gray.code, 0);
  EXPECT_EQ(gray.width, 120);
}

TEST_F(PdfRender, ResolutionIsHeldWithinItsRange) {
  make_pdf("page.pdf", 72, 36);
  struct Case {
    int dpi;
    int width;
  };
  // The page is 72 points, one inch, wide, so its width in pixels is the resolution really used:
  // 600 is held to 300, while 0 and -1 give 96.
  for (const Case c : {Case{600, 300}, Case{-1, 96}, Case{0, 96}, Case{150, 150}}) {
    const Rendered rendered = render("page.pdf", 1, TIL_DIB_GRAY, c.dpi);
    ASSERT_EQ(rendered.code, 0);
    EXPECT_EQ(rendered.width, c.width) << c.dpi;
    EXPECT_EQ(rendered.height, c.width / 2) << c.dpi;
  }
}

TEST_F(PdfRender, AnA4MediaBoxGivesItsPointsAsPixelsAt72Dpi) {
  make_pdf("a4.pdf", 595, 842);
  const Rendered rendered = render("a4.pdf", 1, TIL_DIB_RGB, 72);
  ASSERT_EQ(rendered.code, 0);
  EXPECT_EQ(rendered.width, 595);
  EXPECT_EQ(rendered.height, 842);
}

TEST_F(PdfRender, BadRequestsAndFilesAreRefused) {
  make_pdf("page.pdf", 10, 10);
  write_file(path("text.pdf"), {'n', 'o', 't', ' ', 'a', ' ', 'p', 'd', 'f'});
  struct Case {
    const char* name;
    int page;
    int fmt;
    int code;
  };
  // Pages count from 1, so both 0 and 2 miss the only page of page.pdf.
  for (const Case c :
       {Case{"page.pdf", 0, 0, TIL_ERROR_PDF_PAGE_INDEX}, Case{"page.pdf", 2, 0, TIL_ERROR_PDF_PAGE_INDEX},
        Case{"page.pdf", 1, TIL_DIB_RGBA, TIL_ERROR_INVALID_DIB_FORMAT}, Case{"text.pdf", 1, 0, TIL_ERROR_PDF_OPEN},
        Case{"missing.pdf", 1, 0, TIL_ERROR_PDF_OPEN}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render(c.name, c.page, c.fmt, 72).code, c.code);
  }
  int count = -1;
  EXPECT_EQ(TIL_PDF_PAGE_COUNT(handle_, wide("text.pdf").c_str(), &count), TIL_ERROR_PDF_OPEN);
  EXPECT_EQ(TIL_PDF_PAGE_COUNT(nullptr, wide("page.pdf").c_str(), &count), TIL_ERROR_INVALID_HANDLE);
}

}  // namespace
