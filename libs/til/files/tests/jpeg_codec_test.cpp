// JPEG encoding, decoding and header reading.
#include "file_test_support.h"

#include <cstdlib>

using namespace files_test;

namespace {

class JpegCodec : public FilesTest {
 protected:
  // The gradient's depth has to match what the encoder reads for fmt: 8 bits for grey, 24 for
  // zero, negative values and 3, and 32 for the rest. The bytes are copied into the returned
  // vector before the Block lets go of the library's buffer.
  std::vector<uint8_t> encode(int fmt, int width, int height, int quality, int dpi_x, int dpi_y) {
    const std::vector<uint8_t> pixels = gradient(width, height,
                                                 fmt == TIL_DIB_GRAY    ? 8
                                                 : fmt <= 0 || fmt == 3 ? 24
                                                                        : 32);
    unsigned char* jpeg = nullptr;
    int length = 0;
    EXPECT_EQ(TIL_DIB_To_JPEG(handle_, fmt, width, height, pixels.data(), quality, dpi_x, dpi_y, &jpeg, &length), 0);
    const Block owned(jpeg);
    return std::vector<uint8_t>(jpeg, jpeg + length);
  }
};

TEST_F(JpegCodec, EveryEncodableFormatRoundTripsCloseToItsPixels) {
  struct Case {
    int fmt;
    int bits;
  };
  for (const Case c : {Case{TIL_DIB_RGB, 24}, Case{TIL_DIB_RGBA, 32}, Case{TIL_DIB_BGR, 24}, Case{TIL_DIB_BGRA, 32},
                       Case{TIL_DIB_GRAY, 8}}) {
    SCOPED_TRACE(c.fmt);
    // The odd size is useful: 37 pixels of 24 bits are 111 bytes, not a multiple of four, so rows
    // mixed up with their padding would show. It also leaves partial JPEG blocks at the right and
    // bottom edges.
    const std::vector<uint8_t> source = gradient(37, 21, c.bits);
    unsigned char* jpeg = nullptr;
    int length = 0;
    // Quality 100 keeps the loss small enough for a tight limit on single bytes.
    ASSERT_EQ(TIL_DIB_To_JPEG(handle_, c.fmt, 37, 21, source.data(), 100, 300, 300, &jpeg, &length), 0);
    const Block owned_jpeg(jpeg);
    int width = 0, height = 0;
    unsigned char* pixels = nullptr;
    ASSERT_EQ(TIL_JPEG_To_DIB(handle_, jpeg, length, c.fmt, &width, &height, &pixels), 0);
    const Block owned_pixels(pixels);
    EXPECT_EQ(width, 37);
    EXPECT_EQ(height, 21);
    // Colour channels (not the ignored alpha byte) come back within JPEG's loss.
    int worst = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width * c.bits / 8; ++x) {
        if (c.bits == 32 && x % 4 == 3) continue;
        // Rows are found through the stride while x stops at the last pixel byte, so padding is
        // not compared.
        const size_t at = static_cast<size_t>(y) * stride(width, c.bits) + static_cast<size_t>(x);
        worst = std::max(worst, std::abs(int(pixels[at]) - int(source[at])));
      }
    // The limit applies to the worst single channel value, not to an average, so one swapped
    // channel or shifted row is enough to fail.
    EXPECT_LE(worst, 12);
  }
}

// Some calls carry two faults at once, and the code returned shows which check comes first. Width
// 0 with quality 101 reports the size; format 9 with null pixels reports the pointer.
TEST_F(JpegCodec, ArgumentsAreCheckedInOrder) {
  const std::vector<uint8_t> pixels = gradient(8, 8, 32);
  unsigned char* jpeg = nullptr;
  int length = 0;
  EXPECT_EQ(TIL_DIB_To_JPEG(nullptr, 0, 8, 8, pixels.data(), 90, 96, 96, &jpeg, &length), TIL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(TIL_DIB_To_JPEG(handle_, 0, 0, 8, pixels.data(), 101, 96, 96, &jpeg, &length), TIL_ERROR_INVALID_SIZE);
  EXPECT_EQ(TIL_DIB_To_JPEG(handle_, 0, 8, 8, pixels.data(), 101, 96, 96, &jpeg, &length), TIL_ERROR_INVALID_QUALITY);
  EXPECT_EQ(TIL_DIB_To_JPEG(handle_, 0, 8, 8, pixels.data(), -1, 96, 96, &jpeg, &length), TIL_ERROR_INVALID_QUALITY);
  EXPECT_EQ(TIL_DIB_To_JPEG(handle_, 9, 8, 8, nullptr, 100, 96, 96, &jpeg, &length), TIL_ERROR_NULL_POINTER);
  EXPECT_EQ(TIL_DIB_To_JPEG(handle_, TIL_DIB_BW, 8, 8, pixels.data(), 100, 96, 96, &jpeg, &length),
            TIL_ERROR_INVALID_DIB_FORMAT);
  // These two formats work in one direction: the encoder accepts them, while decoding into them is
  // refused.
  for (const int fmt : {TIL_DIB_ARGB, TIL_DIB_ABGR}) {
    ASSERT_EQ(TIL_DIB_To_JPEG(handle_, fmt, 8, 8, pixels.data(), 80, 96, 96, &jpeg, &length), 0);
    const Block owned(jpeg);
    int width = 0, height = 0;
    unsigned char* decoded = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(TIL_JPEG_To_DIB(handle_, jpeg, length, fmt, &width, &height, &decoded), TIL_ERROR_INVALID_DIB_FORMAT);
  }
}

TEST_F(JpegCodec, ResolutionIsStampedIntoTheJfifHeader) {
  struct Case {
    int dpi_x, dpi_y;
    uint8_t expected[5];
  };
  // 300 is 0x012C. Zero and negative values become 96. 70000 is 0x11170, which does not fit the
  // two-byte field, so its low 16 bits, 0x1170, are what gets stored.
  for (const Case c : {Case{300, 300, {1, 0x01, 0x2C, 0x01, 0x2C}}, Case{0, -5, {1, 0, 96, 0, 96}},
                       Case{70000, 72, {1, 0x11, 0x70, 0, 72}}}) {
    SCOPED_TRACE(c.dpi_x);
    const std::vector<uint8_t> jpeg = encode(TIL_DIB_RGB, 16, 16, 90, c.dpi_x, c.dpi_y);
    ASSERT_GE(jpeg.size(), 18u);
    // In a JFIF header byte 13 is the density unit, 1 for dots per inch, followed by the
    // horizontal and vertical densities with the high byte first. The size check above keeps this
    // slice in range.
    EXPECT_EQ(std::vector<uint8_t>(jpeg.begin() + 13, jpeg.begin() + 18),
              std::vector<uint8_t>(c.expected, c.expected + 5));
  }
}

TEST_F(JpegCodec, ExifToolReadsTheStampedDensity) {
  const std::vector<uint8_t> pixels = gradient(40, 30, 24);
  // Different values for the two axes, so swapping them would be noticed.
  ASSERT_EQ(TIL_DIB_To_JPEG_EX(handle_, TIL_DIB_RGB, 40, 30, pixels.data(), wide("page.jpg").c_str(), 85, 300, 150), 0);
  const CommandResult exif = run("exiftool -s3 -XResolution -YResolution -ResolutionUnit '" + path("page.jpg") + "'");
  EXPECT_EQ(exif.output, "300\n150\ninches\n");
  const CommandResult decoded = run("djpeg '" + path("page.jpg") + "' | wc -c");
  // 3600 bytes of pixels and 13 of header make 3613, which shows that an independent decoder gets
  // the full picture.
  EXPECT_EQ(std::atoi(decoded.output.c_str()), 40 * 30 * 3 + 13);  // "P6\n40 30\n255\n" and the pixels
}

TEST_F(JpegCodec, HeaderGivesSizeDensityAndColourSpace) {
  struct Case {
    int fmt;
    int colour_space;
  };
  for (const Case c : {Case{TIL_DIB_RGB, 1}, Case{TIL_DIB_GRAY, 2}}) {
    // The vertical density of 0 is replaced by 96 when encoding, so the header reads back as 200
    // by 96.
    const std::vector<uint8_t> jpeg = encode(c.fmt, 33, 17, 75, 200, 0);
    int width = 0, height = 0, dpi_x = 0, dpi_y = 0, colour_space = -1;
    ASSERT_EQ(TIL_JPEG_EXIF(handle_, jpeg.data(), int(jpeg.size()), &width, &height, &dpi_x, &dpi_y, &colour_space), 0);
    EXPECT_EQ(width, 33);
    EXPECT_EQ(height, 17);
    EXPECT_EQ(dpi_x, 200);
    EXPECT_EQ(dpi_y, 96);
    EXPECT_EQ(colour_space, c.colour_space);
  }
}

TEST_F(JpegCodec, BadBytesFailWithoutHandingOutPixels) {
  const std::vector<uint8_t> good = encode(TIL_DIB_RGB, 64, 64, 90, 96, 96);
  const std::vector<uint8_t> not_jpeg = {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'};
  // The first half keeps the header intact, so this input gets past header reading and fails in
  // the decoder, with a different code from the text bytes.
  const std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
  struct Case {
    const std::vector<uint8_t>* bytes;
    int expected;
  };
  for (const Case c : {Case{&not_jpeg, TIL_ERROR_JPEG_HEADER}, Case{&truncated, TIL_ERROR_JPEG_DECODE}}) {
    int width = 0, height = 0;
    // Starts as a non-null dummy that must not be freed or read. Finding null afterwards proves
    // that the loader cleared it, so a caller who frees the pointer after a failure does no harm.
    unsigned char* pixels = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(TIL_JPEG_To_DIB(handle_, c.bytes->data(), int(c.bytes->size()), TIL_DIB_BGR, &width, &height, &pixels),
              c.expected);
    EXPECT_EQ(pixels, nullptr);
  }
  int width = 0, height = 0, dpi_x = 0, dpi_y = 0, colour_space = 0;
  EXPECT_EQ(
      TIL_JPEG_EXIF(handle_, not_jpeg.data(), int(not_jpeg.size()), &width, &height, &dpi_x, &dpi_y, &colour_space),
      TIL_ERROR_JPEG_HEADER);
  // A length of zero is a size error even when the pointer leads to a good picture.
  EXPECT_EQ(TIL_JPEG_EXIF(handle_, good.data(), 0, &width, &height, &dpi_x, &dpi_y, &colour_space),
            TIL_ERROR_INVALID_SIZE);
}

TEST_F(JpegCodec, AFileThatCannotBeCreatedIsReportedAndNothingAppears) {
  const std::vector<uint8_t> pixels = gradient(8, 8, 24);
  // The folder "missing" does not exist and is not created on the way, as the empty listing
  // confirms.
  EXPECT_EQ(TIL_DIB_To_JPEG_EX(handle_, TIL_DIB_RGB, 8, 8, pixels.data(), wide("missing/page.jpg").c_str(), 85, 96, 96),
            TIL_ERROR_CREATE_JPEG_FILE);
  EXPECT_TRUE(folder_entries(folder_).empty());
}

TEST_F(JpegCodec, AFailedWriteKeepsTheExistingFileAndLeavesNoTemporary) {
  write_file(path("page.jpg"), {'o', 'l', 'd'});
  const std::vector<uint8_t> pixels = gradient(512, 512, 24);
  {
    // The limit stays in force for this scope only, so the checks below run without it. A 512x512
    // picture at quality 95 needs far more than 1024 bytes, so the write breaks off partway.
    const FileSizeLimit full_disk(1024);
    EXPECT_EQ(TIL_DIB_To_JPEG_EX(handle_, TIL_DIB_RGB, 512, 512, pixels.data(), wide("page.jpg").c_str(), 95, 96, 96),
              TIL_ERROR_WRITE_JPEG_DATA);
  }
  EXPECT_EQ(read_file(path("page.jpg")), (std::vector<uint8_t>{'o', 'l', 'd'}));
  // The old content survives and the folder holds one name, so the unfinished data was not left
  // beside it.
  EXPECT_EQ(folder_entries(folder_), std::vector<std::string>{"page.jpg"});
}

TEST_F(JpegCodec, NonAsciiPathsAreWrittenAsUtf8) {
  const std::vector<uint8_t> pixels = gradient(8, 8, 8);
  // The name mixes Chinese, a space and an accented letter. It goes in as UTF-16 and is looked up
  // by its UTF-8 bytes.
  ASSERT_EQ(TIL_DIB_To_JPEG_EX(handle_, TIL_DIB_GRAY, 8, 8, pixels.data(), wide("页面 é.jpg").c_str(), 85, 96, 96), 0);
  EXPECT_TRUE(exists(path("页面 é.jpg")));
}

}  // namespace
