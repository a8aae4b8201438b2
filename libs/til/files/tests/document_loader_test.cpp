// The any-document loader: BMP, JPEG, PNG, TIFF and PDF alike.
#include "file_test_support.h"

using namespace files_test;

namespace {

class DocumentLoader : public FilesTest {
 protected:
  struct Loaded {
    int code = -1;
    int fmt = -1;
    int width = 0;
    int height = 0;
    // The result keeps the loader's own block, so tests read pixels through get() while their
    // Loaded object lives.
    Block pixels;
  };

  Loaded load(const std::string& name, int page, int dpi) {
    Loaded loaded;
    unsigned char* pixels = nullptr;
    loaded.code = TIL_IMAGE_To_DIB_EX(handle_, wide(name).c_str(), page, dpi, &loaded.fmt, &loaded.width,
                                      &loaded.height, &pixels);
    loaded.pixels.reset(pixels);
    return loaded;
  }
};

TEST_F(DocumentLoader, LastPageOfTiffAndPdfByMinusOne) {
  // Each page has its own width, so the width of a loaded page tells which one it was: page n is
  // 4n pixels wide in the TIFF and 72n in the PDF.
  for (int page = 1; page <= 5; ++page) {
    const std::vector<uint8_t> gray = gradient(page * 4, 6, 8);
    // page > 1 is false for the first page, which starts the file, and true for the four that are
    // appended. The PDF call has no such flag and adds to the file it finds.
    ASSERT_EQ(TIL_DIB_To_TIFF(handle_, TIL_DIB_GRAY, page * 4, 6, gray.data(), page > 1, wide("five.tif").c_str(), 5,
                              96, 96, 75),
              0);
    ASSERT_EQ(TIL_DIB_To_PDF(handle_, TIL_DIB_GRAY, page * 72, 72, gradient(page * 72, 72, 8).data(), 72, 72, 75,
                             wide("five.pdf").c_str()),
              0);
  }
  const Loaded tiff = load("five.tif", -1, 0);
  ASSERT_EQ(tiff.code, 0);
  EXPECT_EQ(tiff.width, 20);
  EXPECT_EQ(tiff.fmt, TIL_DIB_GRAY);
  // A page past the end gives the PDF page error for a TIFF as well.
  EXPECT_EQ(load("five.tif", 6, 0).code, TIL_ERROR_PDF_PAGE_INDEX);

  // No upper limit on this road: 600 dpi stays 600.
  const Loaded pdf = load("five.pdf", -1, 600);
  ASSERT_EQ(pdf.code, 0);
  EXPECT_EQ(pdf.fmt, TIL_DIB_RGB);
  // Page 5 is 360 pixels at 72 dpi, so five inches wide and one high: 3000 x 600 at 600 dpi.
  EXPECT_EQ(pdf.width, 5 * 600);
  EXPECT_EQ(pdf.height, 600);
  EXPECT_EQ(load("five.pdf", 0, 72).code, TIL_ERROR_PDF_PAGE_INDEX);
}

TEST_F(DocumentLoader, ImageFilesComeRedFirst) {
  ASSERT_EQ(run("convert -size 3x2 xc:red -type TrueColor BMP3:'" + path("red.bmp") + "'").status, 0);
  ASSERT_EQ(run("convert -size 3x2 xc:'rgba(255,0,0,0.5)' PNG32:'" + path("red.png") + "'").status, 0);
  struct Case {
    const char* name;
    int fmt;
  };
  for (const Case c : {Case{"red.bmp", TIL_DIB_RGB}, Case{"red.png", TIL_DIB_RGBA}}) {
    const Loaded loaded = load(c.name, 1, 96);
    ASSERT_EQ(loaded.code, 0) << c.name;
    EXPECT_EQ(loaded.fmt, c.fmt);
    // Red first means 255 in byte 0 and 0 in byte 2; blue-first order would give the reverse.
    EXPECT_EQ(loaded.pixels.get()[0], 255);
    EXPECT_EQ(loaded.pixels.get()[2], 0);
  }
}

TEST_F(DocumentLoader, AnythingElseIsTriedAsPdf) {
  write_file(path("notes.txt"), {'h', 'e', 'l', 'l', 'o'});
  EXPECT_EQ(load("notes.txt", 1, 96).code, TIL_ERROR_PDF_OPEN);
  EXPECT_EQ(load("missing.doc", 1, 96).code, TIL_ERROR_PDF_OPEN);
  // A little-endian TIFF header whose first directory offset is 0: recognisable as a TIFF, but
  // without a single page.
  write_file(path("empty.tif"), {'I', 'I', 42, 0, 0, 0, 0, 0});
  const Loaded empty = load("empty.tif", 1, 96);
  EXPECT_NE(empty.code, 0);
  EXPECT_EQ(empty.pixels, nullptr);
}

}  // namespace
