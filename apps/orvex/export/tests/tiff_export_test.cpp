// The TIFF export writers, checked with tiffinfo and ImageMagick.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>

#include "export/tiff_export.h"
#include "export/tiff_output.h"
#include "foundation/image_files.h"
#include "export_fixtures.h"

namespace {

namespace fs = std::filesystem;
using export_test::make_jpeg;
using export_test::quoted;
using export_test::run;
using test_support::u16;

// The fixture gives each test its own temporary folder, a stop flag and the last progress count.
// Tests make JPEG pages in folder_, export them through write, then judge the TIFF by what outside
// tools say about it. stop_ goes to the writer by reference and write does not reset it, so once a
// test sets it, later exports in that test start out stopped.
class TiffExport : public testing::Test {
 protected:
  // The limit parameter lets a test reach the size check with a few small pages; left out, it is
  // kTiffSizeLimit.
  TiffExportResult write(const std::vector<fs::path>& pages, const fs::path& output, int grey, int compression,
                         uint64_t limit = kTiffSizeLimit) {
    std::vector<std::u16string> files;
    for (const fs::path& page : pages) {
      files.push_back(u16(page));
    }
    return WriteTiffFile(
        files, u16(output), grey, compression, [this](int done) { progress_ = done; }, stop_, limit);
  }

  // Standard error is merged into the text, so tiffinfo's warnings and errors show up in the
  // message of a failed check.
  static std::string info(const fs::path& tiff) { return run("tiffinfo " + quoted(tiff) + " 2>&1"); }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  test_support::TemporaryFolder folder_;
  std::atomic<bool> stop_{false};
  int progress_ = 0;
};

// One export to try: the channel count of the source JPEG, the grey and compression arguments for
// the writer, and substrings that tiffinfo must print. Two tests share the table, so a new row is
// also compared byte for byte with the scanline encoder.
struct PageCase {
  const char* name;
  int channels;
  int grey;
  int compression;
  std::vector<const char*> expected;
};

// The compression numbers are the TIFF tag's own values: 1 none, 4 Group 4, 5 LZW, 7 JPEG. What is
// asked for is not always what is written: a one-channel source with compression 7 is expected to
// come out as an 8-bit palette page in LZW.
const PageCase kPages[] = {
    {"colour LZW", 3, 0, 5, {"Bits/Sample: 8", "Samples/Pixel: 3", "Photometric Interpretation: RGB", "LZW"}},
    {"colour JPEG", 3, 0, 7, {"Photometric Interpretation: YCbCr", "Compression Scheme: JPEG", "Samples/Pixel: 3"}},
    {"grey source as colour JPEG", 1, 0, 7, {"Photometric Interpretation: palette", "LZW", "Bits/Sample: 8"}},
    {"grey none", 3, 1, 1, {"Photometric Interpretation: palette", "Compression Scheme: None"}},
    {"grey Group 4", 3, 1, 4, {"Bits/Sample: 1", "min-is-black", "CCITT Group 4"}},
};

TEST_F(TiffExport, PagesByColourModeAndCompression) {
  for (const PageCase& test : kPages) {
    SCOPED_TRACE(test.name);
    const fs::path page = folder_ / "page.jpg";
    make_jpeg(page, 333, 250, 300, test.channels);
    const fs::path tiff = folder_ / "out.tif";
    ASSERT_TRUE(write({page}, tiff, test.grey, test.compression).written);
    const std::string text = info(tiff);
    for (const char* part : test.expected) {
      EXPECT_TRUE(has(text, part)) << part << "\n" << text;
    }
    // Width and height differ, so swapped dimensions would show. 333 is also no multiple of 8: a
    // Group 4 row takes 42 bytes, with 3 bits of padding in the last.
    EXPECT_TRUE(has(text, "Image Width: 333 Image Length: 250")) << text;
    EXPECT_TRUE(has(text, "Resolution: 300, 300 pixels/inch")) << text;
    // run returns what the command prints, so the exit status of identify is echoed to make it
    // comparable.
    EXPECT_EQ(run("identify " + quoted(tiff) + " >/dev/null 2>&1; echo $?"), "0\n");
  }
}

// A page of fine texture with a few dark bars, so that every strip carries its own data and the
// Group 4 threshold falls inside it.
void make_textured_jpeg(const fs::path& path, int width, int height, int channels, int seed) {
  cv::Mat page(height, width, channels == 1 ? CV_8UC1 : CV_8UC3);
  // Setting the generator's state from the seed makes the picture depend on the arguments alone,
  // not on which tests drew random numbers earlier.
  cv::theRNG().state = static_cast<uint64_t>(seed);
  cv::randu(page, cv::Scalar::all(120), cv::Scalar::all(255));
  cv::GaussianBlur(page, page, cv::Size(3, 3), 0);
  // Bars are 9 rows high and start every 45 rows, shifted down by 7 rows per seed. The last start
  // is at most height - 11, so a bar ends inside the page. Their values lie below the background's
  // minimum of 120; a one-channel page takes only the first, 20.
  for (int y = 20 + seed * 7; y < height - 10; y += 45) {
    cv::rectangle(page, cv::Rect(width / 8, y, width * 3 / 4, 9), cv::Scalar(20, 40, 70), cv::FILLED);
  }
  cv::imwrite(path.string(), page, {cv::IMWRITE_JPEG_QUALITY, 90});
  // This comes after imwrite, which would replace the file and whatever had been set in it. The
  // 240 matches the number write_in_turn passes to WriteTiffPage; if they differed, the two files'
  // resolution tags would too.
  SetMyExifInfo(path, 240);
}

// The pages written one after another through libtiff's own scanline encoder, as the export did
// before it compressed pages on workers.
void write_in_turn(const std::vector<fs::path>& pages, const fs::path& output, int grey, int compression) {
  TiffOutput file(output);
  // A fatal assertion in a helper leaves only the helper. The calling test goes on, and its
  // comparisons then fail as well.
  ASSERT_NE(file.tiff(), nullptr);
  for (const fs::path& page : pages) {
    ASSERT_EQ(WriteTiffPage(file.tiff(), page.c_str(), grey, compression, 240), kTiffPageWritten);
  }
  ASSERT_TRUE(file.close());
}

// Pages compressed on workers and copied into the file in turn make the file the scanline
// encoder makes: the same bytes, so the same tags (the codec's own too) and decoded pixels.
TEST_F(TiffExport, CompressedOnWorkersAsWrittenInTurn) {
  for (const PageCase& test : kPages) {
    SCOPED_TRACE(test.name);
    std::vector<fs::path> pages;
    for (int i = 0; i < 5; ++i) {
      pages.push_back(folder_ / ("t" + std::to_string(i) + ".jpg"));
      // Sizes run from 517 x 389 down to 357 x 509, so pages that changed places would be noticed.
      // Each width leaves a remainder of 5 when divided by 8, which makes the one-bit rows end in
      // a partly used byte.
      make_textured_jpeg(pages.back(), 517 - 40 * i, 389 + 30 * i, test.channels, i);
    }
    const fs::path exported = folder_ / "exported.tif";
    const fs::path in_turn = folder_ / "in_turn.tif";
    // The previous case left a file of this name. On the first pass there is none, which remove
    // accepts without an error.
    fs::remove(in_turn);
    write_in_turn(pages, in_turn, test.grey, test.compression);
    ASSERT_TRUE(write(pages, exported, test.grey, test.compression).written);

    // With -D tiffinfo also decompresses the image data, so damaged strips show up as messages and
    // not just wrong tags.
    EXPECT_EQ(run("tiffinfo -D " + quoted(exported) + " 2>&1"), run("tiffinfo -D " + quoted(in_turn) + " 2>&1"));
    // tiffdump's first line is the file name, which differs between the two files, so the
    // comparison starts at the second line.
    EXPECT_EQ(run("tiffdump " + quoted(exported) + " | tail -n +2"),
              run("tiffdump " + quoted(in_turn) + " | tail -n +2"));
    const std::string signatures = run("identify -format '%w %h %#\\n' " + quoted(in_turn));
    EXPECT_EQ(run("identify -format '%w %h %#\\n' " + quoted(exported)), signatures);
    // Two failed identify runs would give equal, empty texts; counting five lines rules that out.
    EXPECT_EQ(std::count(signatures.begin(), signatures.end(), '\n'), 5) << signatures;
    // Comparing inside EXPECT_TRUE keeps a failure from printing both binary files.
    EXPECT_TRUE(test_support::read_file(exported) == test_support::read_file(in_turn)) << "the files differ";
  }
}

TEST_F(TiffExport, GroupFourThresholdIsOtsus) {
  cv::Mat grey(64, 70, CV_8UC1);
  cv::randu(grey, 0, 256);
  cv::GaussianBlur(grey, grey, cv::Size(9, 9), 0);
  cv::Mat reference;
  // With THRESH_OTSU the given threshold of 0 is ignored and the computed one is returned; the
  // picture in reference is not used.
  const double otsu = cv::threshold(grey, reference, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  EXPECT_EQ(OtsuThreshold(grey), static_cast<int>(otsu));

  // Rows are padded to whole bytes: (70 + 7) / 8 gives 9 bytes for 70 pixels, with 2 bits unused.
  // The 9 in the loop below is this same row length.
  std::vector<uint8_t> rows(static_cast<size_t>((70 + 7) / 8) * 64);
  PackBlackWhite(grey, rows.data(), OtsuThreshold(grey));
  for (int y = 0; y < grey.rows; ++y) {
    for (int x = 0; x < grey.cols; ++x) {
      // The leftmost pixel is the highest bit: x = 10 is in byte 1 under the mask 0x80 >> 2, or
      // 0x20. A set bit is white, and a pixel equal to the threshold counts as black.
      const bool white = rows[static_cast<size_t>(y) * 9 + x / 8] & (0x80 >> (x % 8));
      ASSERT_EQ(white, grey.at<uint8_t>(y, x) > OtsuThreshold(grey)) << x << "," << y;
    }
  }
}

// Pages are prepared on several threads and written in turn: each page of its own width shows
// the order, and a stop while pages are in flight ends the file after the page it followed.
TEST_F(TiffExport, ManyPagesInOrderAndAStopBetweenPages) {
  std::vector<fs::path> pages;
  std::string widths;
  for (int i = 0; i < 12; ++i) {
    pages.push_back(folder_ / ("p" + std::to_string(i) + ".jpg"));
    // The first pages the largest, so that later ones are ready first.
    make_jpeg(pages.back(), 1200 - 80 * i, 90, 200);
    widths += std::to_string(1200 - 80 * i) + "\n";
  }
  const fs::path tiff = folder_ / "book.tif";
  ASSERT_TRUE(write(pages, tiff, 0, 5).written);
  EXPECT_EQ(run("identify -format '%w\\n' " + quoted(tiff)), widths);
  EXPECT_EQ(progress_, 12);

  const fs::path five = folder_ / "five.tif";
  std::vector<std::u16string> files;
  for (const fs::path& page : pages) files.push_back(u16(page));
  // The stop is raised from inside the progress callback, as soon as page 5 is reported. The file
  // keeps those five pages and still counts as written, while the other seven are listed in
  // failedPages although nothing is wrong with them.
  const TiffExportResult stopped_after_five = WriteTiffFile(
      files, u16(five), 0, 5, [this](int done) { stop_ = done == 5; }, stop_);
  ASSERT_TRUE(stopped_after_five.written);
  EXPECT_EQ(run("identify " + quoted(five) + " | wc -l"), "5\n");
  EXPECT_EQ(stopped_after_five.failedPages, std::vector<std::u16string>(files.begin() + 5, files.end()));

  stop_ = true;
  const fs::path stopped = folder_ / "stopped.tif";
  write(pages, stopped, 0, 5);
  EXPECT_FALSE(fs::exists(stopped));
}

TEST_F(TiffExport, TheSizeLimitKeepsTheEarlierPages) {
  std::vector<fs::path> pages;
  for (int i = 0; i < 3; ++i) {
    pages.push_back(folder_ / ("p" + std::to_string(i) + ".jpg"));
    make_jpeg(pages.back(), 200, 200, 200);
  }
  const fs::path tiff = folder_ / "limited.tif";

  // An uncompressed colour page takes 200 * 200 * 3 = 120,000 bytes and the limit is 180,000. One
  // page fits and the second would need 240,000, so the page that hits the limit and the one after
  // it are both reported as failed.
  const TiffExportResult result = write(pages, tiff, 0, 1, 200 * 200 * 3 + 200 * 200 * 3 / 2);

  EXPECT_TRUE(result.sizeExceeded);
  ASSERT_TRUE(result.written);
  EXPECT_EQ(run("identify " + quoted(tiff) + " 2>/dev/null | wc -l"), "1\n");
  EXPECT_EQ(result.failedPages.size(), 2u);
}

// A page that cannot be read is named and left out; an export that writes no page at all keeps the
// file that was there.
TEST_F(TiffExport, BadPagesAreLeftOutAndNoPageKeepsTheOldFile) {
  make_textured_jpeg(folder_ / "good1.jpg", 300, 200, 3, 1);
  make_textured_jpeg(folder_ / "good2.jpg", 260, 200, 3, 2);
  test_support::write_file(folder_ / "bad.jpg", "garbage");
  const fs::path tiff = folder_ / "book.tif";
  // The unreadable page stands in the middle, which shows that the export carries on with the
  // pages behind it.
  const TiffExportResult mixed = write({folder_ / "good1.jpg", folder_ / "bad.jpg", folder_ / "good2.jpg"}, tiff, 0, 5);
  ASSERT_TRUE(mixed.written);
  EXPECT_EQ(mixed.failedPages, std::vector<std::u16string>{u16(folder_ / "bad.jpg")});
  EXPECT_EQ(run("identify -format '%w\\n' " + quoted(tiff)), "300\n260\n");
  const std::string old = test_support::read_file(tiff);

  // Grey and Group 4 differ from the settings of the first export, so a replaced file could not
  // happen to have the same bytes.
  write({folder_ / "bad.jpg", folder_ / "bad.jpg"}, tiff, 1, 4);
  EXPECT_TRUE(test_support::read_file(tiff) == old) << "a file of bad pages took the old file's place";
  stop_ = true;
  write({folder_ / "good2.jpg"}, tiff, 1, 4);
  EXPECT_TRUE(test_support::read_file(tiff) == old)
      << "an export stopped before its first page took the old file's place";
}

TEST_F(TiffExport, UnwritableTargetsAndBadPages) {
  make_jpeg(folder_ / "a.jpg", 50, 50, 0);
  EXPECT_FALSE(write({folder_ / "a.jpg"}, folder_ / "missing/out.tif", 0, 5).written);
  EXPECT_FALSE(fs::exists(folder_ / "missing"));

  test_support::write_file(folder_ / "bad.jpg", "garbage");
  EXPECT_FALSE(write({folder_ / "bad.jpg"}, folder_ / "none.tif", 0, 5).written);
  EXPECT_FALSE(fs::exists(folder_ / "none.tif"));

  // WriteSingleTiff takes folder, colour mode and compression from these globals, so they must be
  // set before the call. The page's name with .tif becomes the file name. Its results here are 0
  // for written, 1 for a target that cannot be written and 2 for a page that cannot be read.
  g_tiffOutputFolder = u16(folder_ / "each");
  fs::create_directories(folder_ / "each");
  g_tiffColorMode = 2;
  g_tiffCompression = 4;
  EXPECT_EQ(WriteSingleTiff(u16(folder_ / "a.jpg")), 0);
  EXPECT_TRUE(has(info(folder_ / "each/a.tif"), "CCITT Group 4"));
  EXPECT_EQ(WriteSingleTiff(u16(folder_ / "bad.jpg")), 2);
  EXPECT_FALSE(fs::exists(folder_ / "each/bad.tif"));
  g_tiffOutputFolder = u16(folder_ / "nowhere");
  EXPECT_EQ(WriteSingleTiff(u16(folder_ / "a.jpg")), 1);
  // A folder with something in it holds the target's name, so no file can be moved there.
  fs::create_directories(folder_ / "each/in the way.tif/child");
  EXPECT_EQ(WriteSingleTiff(u16(folder_ / "a.jpg"), u16(folder_ / "each/in the way.tif")), 1)
      << "a page that cannot take the target's place is not written";
}

}  // namespace
