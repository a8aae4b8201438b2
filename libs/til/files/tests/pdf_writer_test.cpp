// PDF and PDF/A pages, checked with pdfinfo, qpdf and pdfimages.
#include "file_test_support.h"

#include <algorithm>
#include <cctype>
#include <regex>

using namespace files_test;

namespace {

// Writes pages into PDF files and lets outside tools judge the result. Tests make pixels or,
// through jpeg_of, JPEG bytes, add them to a file by name, and then read it back through
// page_sizes, readable or expect_qpdf_check_passes. Writing to a name that already exists adds a
// page, so the order of the calls is the order of the pages.
class PdfWriter : public FilesTest {
 protected:
  // Gives the test its own copy of a quality 90 JPEG. The vector is filled before the Block goes
  // out of scope and frees the library's buffer.
  std::vector<uint8_t> jpeg_of(int fmt, int width, int height, int dpi) {
    const std::vector<uint8_t> pixels = gradient(width, height, fmt == TIL_DIB_GRAY ? 8 : 24);
    unsigned char* jpeg = nullptr;
    int length = 0;
    EXPECT_EQ(TIL_DIB_To_JPEG(handle_, fmt, width, height, pixels.data(), 90, dpi, dpi, &jpeg, &length), 0);
    const Block owned(jpeg);
    return std::vector<uint8_t>(jpeg, jpeg + length);
  }

  // Joins the page sizes in page order, each closed by a semicolon: pages of 100 x 50 and 200 x 50
  // points give "100 x 50;200 x 50;". One string comparison thus checks number, order and size of
  // the pages.
  std::string page_sizes(const std::string& name) {
    const CommandResult info = run("pdfinfo -f 1 -l 99 '" + path(name) + "'");
    std::string sizes;
    // The iterator refers to both the pattern and the output, so both are named variables that
    // outlive the loop.
    const std::regex line("Page +[0-9]+ size: +([0-9.]+ x [0-9.]+) pts");
    for (std::sregex_iterator it(info.output.begin(), info.output.end(), line), end; it != end; ++it)
      sizes += (*it)[1].str() + ";";
    return sizes;
  }

  // The file with its objects spelled out, for looking at dictionaries.
  std::string readable(const std::string& name) {
    // The .qdf copy is written into the test's folder, so a test that counts folder entries must
    // do so before calling this. Without the object stream option dictionaries could stay packed
    // where a text search misses them.
    run("qpdf --qdf --object-streams=disable '" + path(name) + "' '" + path(name + ".qdf") + "'");
    const std::vector<uint8_t> bytes = read_file(path(name + ".qdf"));
    return std::string(bytes.begin(), bytes.end());
  }

  // qpdf also ends with a non-zero status for mere warnings, so a file it had to repair fails here
  // too.
  void expect_qpdf_check_passes(const std::string& name) {
    const CommandResult check = run("qpdf --check '" + path(name) + "'");
    EXPECT_EQ(check.status, 0) << check.output;
  }
};

// Searches bytes rather than a C string because a PDF holds zeros. The search goes on one byte
// after the start of each match.
size_t occurrences(const std::vector<uint8_t>& bytes, const std::string& text) {
  size_t count = 0;
  for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), text.begin(), text.end())) != bytes.end(); ++it)
    ++count;
  return count;
}

TEST_F(PdfWriter, PageSizeFollowsTheImageAndItsResolution) {
  struct Case {
    int dpi;
    const char* size;
  };
  // Points are pixels * 72 / dpi: 2480 * 72 / 300 = 595.2 and 3508 * 72 / 300 = 841.92. For 0 and
  // -1 the page is sized at 96 dpi, so 2480 * 72 / 96 = 1860 and 3508 * 72 / 96 = 2631.
  for (const Case c : {Case{300, "595.2 x 841.92;"}, Case{0, "1860 x 2631;"}, Case{-1, "1860 x 2631;"}}) {
    SCOPED_TRACE(c.dpi);
    const std::vector<uint8_t> pixels = gradient(2480, 3508, 8);
    const std::string name = "a4-" + std::to_string(c.dpi) + ".pdf";
    ASSERT_EQ(TIL_DIB_To_PDF(handle_, TIL_DIB_GRAY, 2480, 3508, pixels.data(), c.dpi, c.dpi, 80, wide(name).c_str()),
              0);
    EXPECT_EQ(page_sizes(name), c.size);
  }
}

TEST_F(PdfWriter, RepeatedCallsAppendPagesInCallOrderAsIncrementalUpdates) {
  // Each page has its own width, so a page out of order or overwritten would show in the sizes.
  for (const int width : {100, 200, 300}) {
    const std::vector<uint8_t> pixels = gradient(width, 50, 24);
    ASSERT_EQ(TIL_DIB_To_PDF(handle_, TIL_DIB_BGR, width, 50, pixels.data(), 72, 72, 80, wide("book.pdf").c_str()), 0);
  }
  EXPECT_EQ(page_sizes("book.pdf"), "100 x 50;200 x 50;300 x 50;");
  // An incremental update leaves the old bytes alone and ends with its own %%EOF, so three calls
  // leave three; a rewritten file would have one.
  EXPECT_EQ(occurrences(read_file(path("book.pdf")), "%%EOF"), 3u);
  expect_qpdf_check_passes("book.pdf");
  int count = 0;
  EXPECT_EQ(TIL_PDF_PAGE_COUNT(handle_, wide("book.pdf").c_str(), &count), 0);
  EXPECT_EQ(count, 3);
}

TEST_F(PdfWriter, JpegBytesReachThePdfUnchanged) {
  const std::vector<uint8_t> jpeg = jpeg_of(TIL_DIB_RGB, 640, 480, 200);
  ASSERT_EQ(TIL_JPEG_To_PDF(handle_, jpeg.data(), int(jpeg.size()), wide("photo.pdf").c_str()), 0);
  const CommandResult list = run("pdfimages -list '" + path("photo.pdf") + "'");
  EXPECT_NE(list.output.find("  640   480  rgb     3   8  jpeg   no "), std::string::npos) << list.output;
  EXPECT_NE(list.output.find(" 200   200 "), std::string::npos) << list.output;
  // With -j pdfimages saves a JPEG stream as it is stored, so equal bytes prove that nothing was
  // encoded again.
  ASSERT_EQ(run("pdfimages -j '" + path("photo.pdf") + "' '" + path("out") + "'").status, 0);
  EXPECT_EQ(read_file(path("out-000.jpg")), jpeg);
  // The resolution comes from the JPEG itself: 640 * 72 / 200 = 230.4 and 480 * 72 / 200 = 172.8.
  EXPECT_EQ(page_sizes("photo.pdf"), "230.4 x 172.8;");
}

TEST_F(PdfWriter, ImagesAreDeclaredInTheirOwnColourSpace) {
  const std::vector<uint8_t> bw(stride(64, 1) * 64, 0xF0);
  const std::vector<uint8_t> bgra = gradient(64, 64, 32);
  // The one-bit picture is expected below as an 8-bit gray JPEG, and the 32-bit one as
  // three-channel colour without its alpha.
  ASSERT_EQ(TIL_DIB_To_PDF(handle_, TIL_DIB_BW, 64, 64, bw.data(), 96, 96, 90, wide("mixed.pdf").c_str()), 0);
  ASSERT_EQ(TIL_DIB_To_PDF(handle_, TIL_DIB_BGRA, 64, 64, bgra.data(), 96, 96, 90, wide("mixed.pdf").c_str()), 0);
  const std::vector<uint8_t> gray = jpeg_of(TIL_DIB_GRAY, 64, 64, 96);
  ASSERT_EQ(TIL_JPEG_To_PDF(handle_, gray.data(), int(gray.size()), wide("mixed.pdf").c_str()), 0);
  ASSERT_EQ(run("convert -size 64x64 xc:orange -colorspace CMYK -quality 90 '" + path("cmyk.jpg") + "'").status, 0);
  ASSERT_EQ(TIL_IMAGE_To_PDF(handle_, wide("cmyk.jpg").c_str(), 90, wide("mixed.pdf").c_str()), 0);

  const CommandResult list = run("pdfimages -list '" + path("mixed.pdf") + "'");
  // Matches only 64 x 64 rows with 8 bits stored as JPEG, so a page kept in any other way drops
  // out of the list. Groups 2 and 3 are the colour space and its number of components.
  const std::regex row("\\n +([0-9]+) +[0-9]+ image +64 +64 +([a-z]+) +([0-9]) +8 +jpeg");
  std::string colours;
  for (std::sregex_iterator it(list.output.begin(), list.output.end(), row), end; it != end; ++it)
    colours += (*it)[2].str() + (*it)[3].str() + ";";
  EXPECT_EQ(colours, "gray1;rgb3;gray1;cmyk4;") << list.output;
  // Adobe's CMYK JPEGs store inverted inks: declared so, the page shows orange.
  std::string objects = readable("mixed.pdf");
  // Whitespace goes first because the array may be spread over several lines.
  std::erase_if(objects, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
  EXPECT_NE(objects.find("/Decode[10101010]"), std::string::npos);
  ASSERT_EQ(run("pdftoppm -f 4 -l 4 -r 72 '" + path("mixed.pdf") + "' '" + path("cmyk") + "'").status, 0);
  const std::vector<uint8_t> ppm = read_file(path("cmyk-4.ppm"));
  ASSERT_GT(ppm.size(), 3u);
  // The last three bytes of the PPM are one pixel of page 4. Orange is about (255, 165, 0), and
  // the bounds leave room for the way through CMYK and JPEG; inks read the wrong way round would
  // come out dark and fail on red.
  const uint8_t* last_pixel = ppm.data() + ppm.size() - 3;
  EXPECT_GT(last_pixel[0], 200);
  EXPECT_GT(last_pixel[1], 110);
  EXPECT_LT(last_pixel[1], 210);
  EXPECT_LT(last_pixel[2], 80);
  expect_qpdf_check_passes("mixed.pdf");
}

TEST_F(PdfWriter, PdfaFilesCarryTheirIdentityAnOutputIntentAndNoIncrementalUpdate) {
  const std::vector<uint8_t> pixels = gradient(120, 80, 24);
  ASSERT_EQ(TIL_DIB_To_PDFA(handle_, TIL_DIB_RGB, 120, 80, pixels.data(), 96, 96, 85, 3, wide("a.pdf").c_str()), 0);
  // The second call adds a page to a PDF/A file, which must rewrite it: two pages are expected
  // below, but a single %%EOF.
  ASSERT_EQ(TIL_DIB_To_PDFA(handle_, TIL_DIB_RGB, 120, 80, pixels.data(), 96, 96, 85, 3, wide("a.pdf").c_str()), 0);
  const std::string text = readable("a.pdf");
  EXPECT_NE(text.find("<?xpacket begin="), std::string::npos);
  EXPECT_NE(text.find("<pdfaid:part>2</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>"), std::string::npos);
  EXPECT_NE(text.find("/S /GTS_PDFA1"), std::string::npos);
  EXPECT_NE(text.find("/DestOutputProfile"), std::string::npos);
  EXPECT_NE(text.find("/ID ["), std::string::npos);
  EXPECT_EQ(occurrences(read_file(path("a.pdf")), "%%EOF"), 1u);
  // 120 * 72 / 96 = 90 and 80 * 72 / 96 = 60.
  EXPECT_EQ(page_sizes("a.pdf"), "90 x 60;90 x 60;");
  expect_qpdf_check_passes("a.pdf");
}

TEST_F(PdfWriter, PlainPagesAddedToAPdfaFileRewriteItWhole) {
  const std::vector<uint8_t> jpeg = jpeg_of(TIL_DIB_RGB, 16, 16, 96);
  ASSERT_EQ(TIL_JPEG_To_PDFA(handle_, jpeg.data(), int(jpeg.size()), 2, wide("a.pdf").c_str()), 0);
  // A plain page on a PDF/A file keeps the file's identity, part 1 from mode 2, and still causes a
  // full rewrite. Each page is 16 * 72 / 96 = 12 points square.
  ASSERT_EQ(TIL_JPEG_To_PDF(handle_, jpeg.data(), int(jpeg.size()), wide("a.pdf").c_str()), 0);
  EXPECT_EQ(occurrences(read_file(path("a.pdf")), "%%EOF"), 1u);
  EXPECT_EQ(page_sizes("a.pdf"), "12 x 12;12 x 12;");
  EXPECT_NE(readable("a.pdf").find("<pdfaid:part>1</pdfaid:part>"), std::string::npos);
}

TEST_F(PdfWriter, PdfaLevelsFollowTheMode) {
  struct Case {
    int mode;
    const char* identity;
  };
  // The mode is not the part number: 1 gives part 1 B, 6 gives part 3 B and 7 gives part 2 U.
  for (const Case c : {Case{1, "<pdfaid:part>1</pdfaid:part><pdfaid:conformance>B"},
                       Case{6, "<pdfaid:part>3</pdfaid:part><pdfaid:conformance>B"},
                       Case{7, "<pdfaid:part>2</pdfaid:part><pdfaid:conformance>U"}}) {
    const std::vector<uint8_t> jpeg = jpeg_of(TIL_DIB_RGB, 16, 16, 96);
    const std::string name = "mode" + std::to_string(c.mode) + ".pdf";
    ASSERT_EQ(TIL_JPEG_To_PDFA(handle_, jpeg.data(), int(jpeg.size()), c.mode, wide(name).c_str()), 0);
    EXPECT_NE(readable(name).find(c.identity), std::string::npos) << c.mode;
  }
}

TEST_F(PdfWriter, PdfaOnAnExistingPlainFileAddsThePageAndLeavesItsMetadata) {
  const std::vector<uint8_t> jpeg = jpeg_of(TIL_DIB_RGB, 16, 16, 96);
  ASSERT_EQ(TIL_JPEG_To_PDF(handle_, jpeg.data(), int(jpeg.size()), wide("plain.pdf").c_str()), 0);
  // The first page decides what the file is: asking for PDF/A later adds the page, but no pdfaid
  // entry appears.
  ASSERT_EQ(TIL_JPEG_To_PDFA(handle_, jpeg.data(), int(jpeg.size()), 4, wide("plain.pdf").c_str()), 0);
  EXPECT_EQ(page_sizes("plain.pdf"), "12 x 12;12 x 12;");
  EXPECT_EQ(readable("plain.pdf").find("pdfaid"), std::string::npos);
}

TEST_F(PdfWriter, RefusedArgumentsTouchNothing) {
  const std::vector<uint8_t> pixels = gradient(16, 16, 24);
  for (const int mode : {0, 9})
    EXPECT_EQ(TIL_DIB_To_PDFA(handle_, TIL_DIB_RGB, 16, 16, pixels.data(), 96, 96, 85, mode, wide("x.pdf").c_str()),
              TIL_ERROR_PDFA_MODE);
  EXPECT_EQ(TIL_DIB_To_PDF(handle_, 8, 16, 16, pixels.data(), 96, 96, 85, wide("x.pdf").c_str()),
            TIL_ERROR_INVALID_DIB_FORMAT);
  // The length is refused as a size, before the bytes are looked at; the next call has a proper
  // length but gradient bytes, and fails on the JPEG header.
  EXPECT_EQ(TIL_JPEG_To_PDF(handle_, pixels.data(), 0, wide("x.pdf").c_str()), TIL_ERROR_INVALID_SIZE);
  EXPECT_EQ(TIL_JPEG_To_PDF(handle_, pixels.data(), int(pixels.size()), wide("x.pdf").c_str()), TIL_ERROR_JPEG_HEADER);
  EXPECT_EQ(TIL_IMAGE_To_PDF(handle_, nullptr, 85, wide("x.pdf").c_str()), TIL_ERROR_NULL_POINTER);
  // All the calls name x.pdf, so an empty folder shows that none of them created it.
  EXPECT_TRUE(folder_entries(folder_).empty());
}

TEST_F(PdfWriter, ProtectedAndDamagedFilesAreLeftAsTheyWere) {
  const std::vector<uint8_t> jpeg = jpeg_of(TIL_DIB_RGB, 16, 16, 96);
  ASSERT_EQ(TIL_JPEG_To_PDF(handle_, jpeg.data(), int(jpeg.size()), wide("open.pdf").c_str()), 0);
  // The user password is needed even to open the copy, so adding a page has to fail.
  ASSERT_EQ(run("qpdf --encrypt user owner 256 -- '" + path("open.pdf") + "' '" + path("locked.pdf") + "'").status, 0);
  // The header alone looks like a PDF; there are no objects or trailer behind it.
  write_file(path("damaged.pdf"), {'%', 'P', 'D', 'F', '-', '1', '.', '7', '\n', 'x'});
  struct Case {
    const char* name;
    int expected;
  };
  for (const Case c : {Case{"locked.pdf", TIL_ERROR_PDF_NEED_PASSWORD}, Case{"damaged.pdf", TIL_ERROR_PDF_OPEN}}) {
    // The bytes are kept from before the call, since even a failed append must not change one of
    // them.
    const std::vector<uint8_t> before = read_file(path(c.name));
    EXPECT_EQ(TIL_JPEG_To_PDF(handle_, jpeg.data(), int(jpeg.size()), wide(c.name).c_str()), c.expected);
    EXPECT_EQ(read_file(path(c.name)), before);
  }
  // Only open.pdf, locked.pdf and damaged.pdf, so the refused calls left no temporary.
  EXPECT_EQ(folder_entries(folder_).size(), 3u);
}

TEST_F(PdfWriter, AFailedSaveKeepsTheExistingFileAndLeavesNoTemporary) {
  const std::vector<uint8_t> small = jpeg_of(TIL_DIB_RGB, 16, 16, 96);
  ASSERT_EQ(TIL_JPEG_To_PDF(handle_, small.data(), int(small.size()), wide("book.pdf").c_str()), 0);
  const std::vector<uint8_t> before = read_file(path("book.pdf"));
  const std::vector<uint8_t> pixels = gradient(1000, 1000, 24);
  {
    // The limit lasts for these braces only. It lets a file grow just 2000 bytes past the present
    // book.pdf, far too little for a 1000 x 1000 page at quality 100, so saving fails while
    // writing, for the existing name and the new one.
    const FileSizeLimit full_disk(before.size() + 2000);
    EXPECT_EQ(TIL_DIB_To_PDF(handle_, TIL_DIB_RGB, 1000, 1000, pixels.data(), 96, 96, 100, wide("book.pdf").c_str()),
              TIL_ERROR_PDF_SAVE);
    EXPECT_EQ(TIL_DIB_To_PDF(handle_, TIL_DIB_RGB, 1000, 1000, pixels.data(), 96, 96, 100, wide("new.pdf").c_str()),
              TIL_ERROR_PDF_SAVE);
  }
  EXPECT_EQ(read_file(path("book.pdf")), before);
  // Comparing names, not just a number, shows that neither a partial new.pdf nor a temporary
  // remained.
  EXPECT_EQ(folder_entries(folder_), std::vector<std::string>{"book.pdf"});
}

TEST_F(PdfWriter, ImageFilesBecomePagesByTheirContents) {
  const std::vector<uint8_t> jpeg = jpeg_of(TIL_DIB_RGB, 48, 32, 150);
  write_file(path("scan.png"), jpeg);  // a JPEG under a wrong extension
  ASSERT_EQ(run("convert -size 30x20 xc:blue -density 300 -units PixelsPerInch '" + path("blue.png") + "'").status, 0);
  ASSERT_EQ(run("convert -size 30x20 xc:blue '" + path("blue.gif") + "'").status, 0);
  ASSERT_EQ(run("convert -size 30x20 gradient: -depth 16 '" + path("deep.png") + "'").status, 0);
  // The contents decide, not the .png name, and the JPEG goes in as it is. The quality of 10
  // therefore has no effect, as the byte comparison at the end confirms.
  EXPECT_EQ(TIL_IMAGE_To_PDF(handle_, wide("scan.png").c_str(), 10, wide("out.pdf").c_str()), 0);
  EXPECT_EQ(TIL_IMAGE_To_PDF(handle_, wide("blue.png").c_str(), 90, wide("out.pdf").c_str()), 0);
  EXPECT_EQ(TIL_IMAGE_To_PDF(handle_, wide("blue.gif").c_str(), 90, wide("out.pdf").c_str()),
            TIL_ERROR_UNKNOWN_IMAGE_FORMAT);
  EXPECT_EQ(TIL_IMAGE_To_PDF(handle_, wide("deep.png").c_str(), 90, wide("out.pdf").c_str()),
            TIL_ERROR_INVALID_DIB_FORMAT);
  // The refused GIF and 16-bit PNG added no page. The others follow their own resolution: 48 * 72
  // / 150 = 23.04 and 32 * 72 / 150 = 15.36, then 30 * 72 / 300 = 7.2 and 20 * 72 / 300 = 4.8.
  EXPECT_EQ(page_sizes("out.pdf"), "23.04 x 15.36;7.2 x 4.8;");
  ASSERT_EQ(run("pdfimages -j -f 1 -l 1 '" + path("out.pdf") + "' '" + path("first") + "'").status, 0);
  EXPECT_EQ(read_file(path("first-000.jpg")), jpeg);
}

}  // namespace
