// TIFF pages, checked with tiffinfo.
#include "file_test_support.h"
#include "tiff_file.h"

using namespace files_test;

namespace {

// Fixture whose info() hands a page to the separate tiffinfo tool, so that tags are judged by
// another reader than the library's own. The -c switch also prints the colour map.
class TiffPages : public FilesTest {
 protected:
  std::string info(const std::string& name) { return run("tiffinfo -c '" + path(name) + "'").output; }
};

TEST_F(TiffPages, CompressionAndFormatDecideThePageLayout) {
  // One conversion and the three pieces of tiffinfo text it must yield. samples_and_bits holds the
  // bits line and the compression line joined by a newline, so the two must stand next to each
  // other; scheme holds the samples line.
  struct Case {
    int compression;
    int fmt;
    int bits;
    const char* photometric;
    const char* samples_and_bits;
    const char* scheme;
  };
  // Compression 1 is none, 4 is CCITT Group 4, 5 is LZW and 7 is JPEG. Group 4 brings every source
  // format down to one bit, JPEG brings gray and BW up to three samples, and the other two leave
  // gray and BW rows alone.
  const Case cases[] = {
      {1, TIL_DIB_BGR, 24, "RGB color", "Bits/Sample: 8\n  Compression Scheme: None", "Samples/Pixel: 3"},
      {7, TIL_DIB_BGR, 24, "YCbCr", "Bits/Sample: 8\n  Compression Scheme: JPEG", "Samples/Pixel: 3"},
      {5, TIL_DIB_GRAY, 8, "palette color", "Bits/Sample: 8\n  Compression Scheme: LZW", "Samples/Pixel: 1"},
      {1, TIL_DIB_GRAY, 8, "palette color", "Bits/Sample: 8\n  Compression Scheme: None", "Samples/Pixel: 1"},
      {4, TIL_DIB_RGB, 24, "min-is-black", "Bits/Sample: 1\n  Compression Scheme: CCITT Group 4", "Samples/Pixel: 1"},
      {4, TIL_DIB_BGRA, 32, "min-is-black", "Bits/Sample: 1\n  Compression Scheme: CCITT Group 4", "Samples/Pixel: 1"},
      {1, TIL_DIB_BW, 1, "min-is-black", "Bits/Sample: 1\n  Compression Scheme: None", "Samples/Pixel: 1"},
      {5, TIL_DIB_BW, 1, "min-is-black", "Bits/Sample: 1\n  Compression Scheme: LZW", "Samples/Pixel: 1"},
      {7, TIL_DIB_BW, 1, "YCbCr", "Bits/Sample: 8\n  Compression Scheme: JPEG", "Samples/Pixel: 3"},
  };
  for (const Case& c : cases) {
    // Compression and format together are unique in the table, so each case has its own file. The
    // colour map check after the loop relies on this naming to find the LZW gray page.
    const std::string name = "c" + std::to_string(c.compression) + "f" + std::to_string(c.fmt) + ".tif";
    SCOPED_TRACE(name);
    const std::vector<uint8_t> pixels = gradient(40, 24, c.bits);
    // The vertical resolution is passed as 0 on purpose: the expected text shows 300 kept and 0
    // replaced by 96.
    ASSERT_EQ(
        TIL_DIB_To_TIFF(handle_, c.fmt, 40, 24, pixels.data(), false, wide(name).c_str(), c.compression, 300, 0, 90),
        0);
    const std::string text = info(name);
    EXPECT_NE(text.find(std::string("Photometric Interpretation: ") + c.photometric), std::string::npos) << text;
    EXPECT_NE(text.find(c.samples_and_bits), std::string::npos) << text;
    EXPECT_NE(text.find(c.scheme), std::string::npos) << text;
    EXPECT_NE(text.find("Resolution: 300, 96\n"), std::string::npos) << text;
  }
  // The gray colour map ramps in steps of 255, ending at 65025.
  EXPECT_NE(info("c5f6.tif").find("255: 65025 65025 65025"), std::string::npos);
}

TEST_F(TiffPages, UncompressedPagesReadBackExactly) {
  // At 13 pixels a 24-bit row has 39 bytes of samples, which is no multiple of four, so a mix-up
  // between row length and stride would shift the later rows.
  const std::vector<uint8_t> bgr = gradient(13, 5, 24);
  ASSERT_EQ(TIL_DIB_To_TIFF(handle_, TIL_DIB_BGR, 13, 5, bgr.data(), false, wide("rgb.tif").c_str(), 1, 96, 96, 75), 0);
  int fmt = -1, width = 0, height = 0;
  unsigned char* pixels = nullptr;
  ASSERT_EQ(TIL_TIFF_To_DIB(handle_, wide("rgb.tif").c_str(), 1, &fmt, &width, &height, &pixels), 0);
  // ASSERT macros return from the test at once, so the pixels get an owner before the comparisons
  // start.
  const Block owned(pixels);
  EXPECT_EQ(fmt, TIL_DIB_RGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int channel = 0; channel < 3; ++channel) {
        const size_t at = static_cast<size_t>(y) * stride(13, 24) + static_cast<size_t>(x) * 3;
        // The page was written from B, G, R and comes back as R, G, B. Channel 0 is therefore
        // compared with source byte 2, channel 1 with byte 1 and channel 2 with byte 0.
        ASSERT_EQ(pixels[at + static_cast<size_t>(channel)], bgr[at + 2 - static_cast<size_t>(channel)]);
      }
}

TEST_F(TiffPages, AppendedPagesFollowInOrderAndANewFileStartsOver) {
  // Each page has its own width, which later identifies it. The append flag is false only for
  // width 10, so the first call creates the book and the other two add to it.
  for (const int width : {10, 20, 30}) {
    const std::vector<uint8_t> gray = gradient(width, 8, 8);
    ASSERT_EQ(TIL_DIB_To_TIFF(handle_, TIL_DIB_GRAY, width, 8, gray.data(), width != 10, wide("book.tif").c_str(), 5,
                              96, 96, 75),
              0);
  }
  int count = 0;
  ASSERT_EQ(TIL_TIFF_PAGE_COUNT(handle_, wide("book.tif").c_str(), &count), 0);
  EXPECT_EQ(count, 3);
  for (int page = 1; page <= 3; ++page) {
    int fmt = -1, width = 0, height = 0;
    unsigned char* pixels = nullptr;
    ASSERT_EQ(TIL_TIFF_To_DIB(handle_, wide("book.tif").c_str(), page, &fmt, &width, &height, &pixels), 0);
    TUL_Free(pixels);
    // Page 1 must be 10 wide, page 2 20 and page 3 30, which proves the order and not just the
    // number of pages.
    EXPECT_EQ(width, page * 10);
    EXPECT_EQ(fmt, TIL_DIB_GRAY);
  }
  EXPECT_EQ(run("tiffinfo '" + path("book.tif") + "' | grep -c 'TIFF Directory'").output, "3\n");
  const std::vector<uint8_t> gray = gradient(5, 5, 8);
  // Without the append flag the three pages must give way to this single one.
  ASSERT_EQ(TIL_DIB_To_TIFF(handle_, TIL_DIB_GRAY, 5, 5, gray.data(), false, wide("book.tif").c_str(), 1, 96, 96, 75),
            0);
  ASSERT_EQ(TIL_TIFF_PAGE_COUNT(handle_, wide("book.tif").c_str(), &count), 0);
  EXPECT_EQ(count, 1);
}

TEST_F(TiffPages, ReadingRefusesWhatItCannotDeliver) {
  std::vector<uint8_t> bw(stride(8, 1) * 8, 0);
  // The byte 0x0F makes the left four pixels 0 and the right four 1. Inverted or mirrored bits
  // would give 0xF0, so either mistake shows in the final comparison.
  for (size_t row = 0; row < 8; ++row) bw[row * stride(8, 1)] = 0x0F;
  ASSERT_EQ(TIL_DIB_To_TIFF(handle_, TIL_DIB_BW, 8, 8, bw.data(), false, wide("one.tif").c_str(), 4, 96, 96, 75), 0);
  write_file(path("empty.tif"), {});
  write_file(path("text.tif"), {'h', 'e', 'l', 'l', 'o', ' ', 't', 'i', 'f', 'f'});
  // A single gray sample of 16 bits matches neither the 1-bit nor the 8-bit case of page_format(),
  // so the file opens but its page is refused.
  ASSERT_EQ(run("convert -size 4x4 gradient: -depth 16 -colorspace Gray '" + path("deep.tif") + "'").status, 0);
  struct Case {
    const char* name;
    int page;
    int code;
  };
  // Pages 0 and 2 lie just outside the only valid number, 1. The unreadable files fail on opening,
  // the deep one only once its tags are read.
  for (const Case c :
       {Case{"one.tif", 0, TIL_ERROR_PDF_PAGE_INDEX}, Case{"one.tif", 2, TIL_ERROR_PDF_PAGE_INDEX},
        Case{"empty.tif", 1, TIL_ERROR_LOAD_TIFF}, Case{"text.tif", 1, TIL_ERROR_LOAD_TIFF},
        Case{"missing.tif", 1, TIL_ERROR_LOAD_TIFF}, Case{"deep.tif", 1, TIL_ERROR_INVALID_DIB_FORMAT}}) {
    SCOPED_TRACE(c.name);
    int fmt = -1, width = 0, height = 0;
    // The pointer starts as a non-null marker that must never be freed; finding nullptr afterwards
    // proves that the failed call cleared it.
    unsigned char* pixels = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(TIL_TIFF_To_DIB(handle_, wide(c.name).c_str(), c.page, &fmt, &width, &height, &pixels), c.code);
    EXPECT_EQ(pixels, nullptr);
  }
  // The count starts at 7 for the same reason: a failed call has to set it to 0.
  int count = 7;
  EXPECT_EQ(TIL_TIFF_PAGE_COUNT(handle_, wide("missing.tif").c_str(), &count), TIL_ERROR_LOAD_TIFF);
  EXPECT_EQ(count, 0);
  // A bilevel page comes back as it was written.
  int fmt = -1, width = 0, height = 0;
  unsigned char* pixels = nullptr;
  ASSERT_EQ(TIL_TIFF_To_DIB(handle_, wide("one.tif").c_str(), 1, &fmt, &width, &height, &pixels), 0);
  const Block owned(pixels);
  EXPECT_EQ(fmt, TIL_DIB_BW);
  // The comparison covers whole strides, including bytes beyond the single pixel byte of each row.
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + bw.size()), bw);
}

TEST_F(TiffPages, CmykPagesReadAsRgb) {
  ASSERT_EQ(run("convert -size 4x4 xc:red -colorspace CMYK -depth 8 '" + path("cmyk.tif") + "'").status, 0);
  int fmt = -1, width = 0, height = 0;
  unsigned char* pixels = nullptr;
  ASSERT_EQ(TIL_TIFF_To_DIB(handle_, wide("cmyk.tif").c_str(), 1, &fmt, &width, &height, &pixels), 0);
  const Block owned(pixels);
  EXPECT_EQ(fmt, TIL_DIB_RGB);
  // Going from red to CMYK and back need not be exact, so the test asks only for a strong red and
  // a weak green.
  EXPECT_GT(pixels[0], 200);
  EXPECT_LT(pixels[1], 60);
}

TEST_F(TiffPages, RefusedAndFailedWritesKeepTheExistingFile) {
  // One 600 by 600 buffer serves the small 8 by 8 pages as well as the large one that must not
  // fit.
  const std::vector<uint8_t> gray = gradient(600, 600, 8);
  ASSERT_EQ(TIL_DIB_To_TIFF(handle_, TIL_DIB_GRAY, 8, 8, gray.data(), false, wide("keep.tif").c_str(), 1, 96, 96, 75),
            0);
  const std::vector<uint8_t> before = read_file(path("keep.tif"));
  EXPECT_EQ(TIL_DIB_To_TIFF(handle_, TIL_DIB_RGBA, 8, 8, gray.data(), false, wide("keep.tif").c_str(), 1, 96, 96, 75),
            TIL_ERROR_INVALID_DIB_FORMAT);
  // Compression 3 is reserved for BW rows, so gray input is refused.
  EXPECT_EQ(TIL_DIB_To_TIFF(handle_, TIL_DIB_GRAY, 8, 8, gray.data(), false, wide("keep.tif").c_str(), 3, 96, 96, 75),
            TIL_ERROR_INVALID_DIB_FORMAT);
  {
    // The limit leaves 4096 bytes beyond the existing file, while the appended page needs 360000
    // bytes of uncompressed gray. The write therefore fails part way, after there was room for the
    // old content.
    const FileSizeLimit full_disk(before.size() + 4096);
    EXPECT_EQ(
        TIL_DIB_To_TIFF(handle_, TIL_DIB_GRAY, 600, 600, gray.data(), true, wide("keep.tif").c_str(), 1, 96, 96, 75),
        TIL_ERROR_TIFF_OPERATION);
  }
  EXPECT_EQ(read_file(path("keep.tif")), before);
  // The folder must hold no leftover temporary file either.
  EXPECT_EQ(folder_entries(folder_), std::vector<std::string>{"keep.tif"});
}

TEST_F(TiffPages, AHandleThatWasNeverStartedCannotConvertRows) {
  // JPEG needs three samples, so gray rows must pass through gray_to_24(), which yields nothing on
  // this handle. An uncompressed gray page would not show this, as plain_rows() needs no
  // conversion.
  const TIL_HANDLE never_started = TIL_Create();
  const std::vector<uint8_t> gray = gradient(8, 8, 8);
  EXPECT_EQ(
      TIL_DIB_To_TIFF(never_started, TIL_DIB_GRAY, 8, 8, gray.data(), false, wide("x.tif").c_str(), 7, 96, 96, 75),
      TIL_ERROR_INVALID_HANDLE);
  EXPECT_FALSE(exists(path("x.tif")));
  TIL_Delete(never_started);
}

TEST(TiffErrors, OnlyTheSizeLimitMessageMeansTheFileIsFull) {
  EXPECT_EQ(til::tiff_error_code("Maximum TIFF file size exceeded"), TIL_ERROR_TIFF_SIZE_EXCEEDED);
  // One added full stop is enough to get the general code, since the whole text is compared.
  EXPECT_EQ(til::tiff_error_code("Maximum TIFF file size exceeded."), TIL_ERROR_TIFF_OPERATION);
  EXPECT_EQ(til::tiff_error_code("Error writing data for field"), TIL_ERROR_TIFF_OPERATION);
}

}  // namespace
