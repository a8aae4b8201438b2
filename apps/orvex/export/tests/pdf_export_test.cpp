// The PDF export writers, checked with poppler's tools and qpdf.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <test_support/files.h>
#include <test_support/temporary_folder.h>

#include <win/text.h>

#include "export/fit_to_page_models.h"
#include "export/pdf_document.h"
#include "export/pdf_export.h"
#include "export/pdf_write.h"
#include "export_fixtures.h"
#include "foundation/program_globals.h"
#include "foundation/public_data.h"

namespace {

namespace fs = std::filesystem;
using export_test::make_jpeg;
using export_test::quoted;
using export_test::run;
using test_support::u16;

// Builds PDFs from small generated JPEGs and judges the result from outside, by the text that
// command-line tools print about the finished file. The fixture gives each test its own folder and
// stop flag, and write() passes both to WritePdfFile, so most tests are a few pictures, one call
// and a comparison of sizes, order or bytes. Two tests go round write(): one drives PdfDocument
// and CPdfWrite step by step, the other calls CreateSinglePagePdf from several threads. The device
// id, the model list and the single-page output folder are program globals shared by all tests of
// the process.
class PdfExport : public testing::Test {
 protected:
  void SetUp() override {
    export_test::use_private_data_home();
    // The model list outlives a test, so it is emptied here; otherwise the model set by the
    // fit-to-page test would still be listed in the tests after it.
    UseFitToPageModels({});
  }

  PdfExportResult write(const std::vector<fs::path>& pages, const fs::path& output, PdfPageOptions options = {}) {
    std::vector<std::u16string> files;
    for (const fs::path& page : pages) {
      files.push_back(u16(page));
    }
    // stop_ is handed over as the live flag, so a test sets it before calling write().
    return WritePdfFile(files, "", "", u16(output), options, nullptr, stop_);
  }

  // "width x height" in points of each page.
  static std::string page_sizes(const fs::path& pdf) {
    // Without -l pdfinfo gives one "Page size:" line for the first page, which the pattern does
    // not match. With it the lines read "Page 1 size: 360 x 540 pts", where fields 4 and 6 are the
    // sides.
    return run("pdfinfo -l 99 " + quoted(pdf) + " | awk '/^Page .* size:/ { print $4 \"x\" $6 }'");
  }

  // A folder that was never created counts as empty, since an export that needs no temporary file
  // may not make it.
  static bool temp_folder_is_empty() {
    const fs::path temp = win::utf16_to_utf8(CPublicData::GetTavoTempPath());
    return !fs::exists(temp) || fs::is_empty(temp);
  }

  // "width x height at x-ppi" of each embedded picture.
  static std::string images(const fs::path& pdf) {
    // The first two lines are the heading and its rule. Fields 4, 5 and 13 are width, height and
    // x-ppi, the density at which the picture lies on the page.
    return run("pdfimages -list " + quoted(pdf) + " | awk 'NR > 2 { print $4 \"x\" $5 \"@\" $13 }'");
  }

  test_support::TemporaryFolder folder_;
  std::atomic<bool> stop_{false};
};

// Without a paper size the page is the picture: 1000 px at 200 dpi is 5 inches, 360 pt, and 1500
// px is 540 pt. With A4 at 300 dpi the page is 2480 x 3507 whole pixels, which gives 595.2 x
// 841.68 pt, a little under true A4.
TEST_F(PdfExport, PagesTakeTheImageOrThePaperSize) {
  make_jpeg(folder_ / "a.jpg", 1000, 1500, 200);
  const fs::path plain = folder_ / "plain.pdf";
  ASSERT_TRUE(write({folder_ / "a.jpg"}, plain).written);
  EXPECT_EQ(page_sizes(plain), "360x540\n");

  make_jpeg(folder_ / "b.jpg", 1000, 1500, 300);
  const fs::path a4 = folder_ / "a4.pdf";
  ASSERT_TRUE(write({folder_ / "b.jpg"}, a4, {.quality = 100, .pageWidth = 210, .pageHeight = 297}).written);
  EXPECT_EQ(page_sizes(a4), "595.2x841.68\n");
  // The picture keeps its printed size: 300 pixels per inch on the page.
  EXPECT_EQ(images(a4), "1000x1500@300\n");
}

TEST_F(PdfExport, FitToPageModelsEnlargeThePicture) {
  g_deviceId = u"KAB12C0000000001";
  UseFitToPageModels({u"AB12C"});
  make_jpeg(folder_ / "b.jpg", 1000, 1500, 300);
  const fs::path pdf = folder_ / "fit.pdf";
  ASSERT_TRUE(write({folder_ / "b.jpg"}, pdf, {.quality = 100, .pageWidth = 210, .pageHeight = 297}).written);
  // 1058 x 1496 pixels at 128 dpi: the picture fills the page's height.
  EXPECT_EQ(page_sizes(pdf), "595.125x841.5\n");
  EXPECT_EQ(images(pdf), "1000x1500@128\n");
  // SetUp does not reset the device id, so the test clears it for those that follow.
  g_deviceId.clear();
}

TEST_F(PdfExport, AnUnreadablePageIsLeftOutAndTheRestWritten) {
  std::vector<fs::path> pages;
  for (int i = 0; i < 5; ++i) {
    pages.push_back(folder_ / ("p" + std::to_string(i) + ".jpg"));
    make_jpeg(pages.back(), 400, 300, 0);
  }
  test_support::write_file(pages[2], "not a picture");
  const fs::path pdf = folder_ / "four.pdf";

  const PdfExportResult result = write(pages, pdf);

  ASSERT_TRUE(result.written);
  // A failed page is reported by its source path, so the caller can name it to the user.
  EXPECT_EQ(result.failedPages, std::vector<std::u16string>{u16(pages[2])});
  EXPECT_EQ(page_sizes(pdf), "300x225\n300x225\n300x225\n300x225\n");
  // The tool's own output is thrown away and its exit code echoed; 0 means qpdf found neither
  // errors nor warnings.
  EXPECT_EQ(run("qpdf --check " + quoted(pdf) + " >/dev/null 2>&1; echo $?"), "0\n");
  // Without a density each page is at 96 dpi: 400 px is 300 pt.
}

TEST_F(PdfExport, BestQualityEmbedsTheSourceUnchangedAndLowerQualityLeavesNoTemporary) {
  make_jpeg(folder_ / "a.jpg", 640, 480, 300);
  const fs::path best = folder_ / "best.pdf";
  ASSERT_TRUE(write({folder_ / "a.jpg"}, best, {.quality = 100}).written);
  // With -all pdfimages writes the embedded JPEG stream as it is, without decoding it, so equal
  // bytes prove that the picture was not compressed a second time.
  run("cd " + quoted(folder_.path()) + " && pdfimages -all best.pdf image");
  EXPECT_EQ(test_support::read_file(folder_ / "image-000.jpg"), test_support::read_file(folder_ / "a.jpg"));

  const fs::path low = folder_ / "low.pdf";
  ASSERT_TRUE(write({folder_ / "a.jpg"}, low, {.quality = 50}).written);
  EXPECT_LT(fs::file_size(low), fs::file_size(best));
  EXPECT_TRUE(temp_folder_is_empty());
}

// Pages re-saved on several threads at once still enter the document in the order given.
TEST_F(PdfExport, ManyResavedPagesKeepTheirOrder) {
  std::vector<fs::path> pages;
  std::string expected;
  for (int i = 0; i < 24; ++i) {
    pages.push_back(folder_ / ("p" + std::to_string(i) + ".jpg"));
    // The widths run 200, 208 up to 384, so each page is known by its size and a swapped pair
    // shows in the list.
    make_jpeg(pages.back(), 200 + 8 * i, 150, 300);
    expected += std::to_string(200 + 8 * i) + "x150@300\n";
  }
  const fs::path pdf = folder_ / "many.pdf";
  for (const int quality : {50, 100}) {
    ASSERT_TRUE(write(pages, pdf, {.quality = quality}).written) << quality;
    EXPECT_EQ(images(pdf), expected) << quality;
    EXPECT_EQ(run("qpdf --check " + quoted(pdf) + " >/dev/null 2>&1; echo $?"), "0\n");
  }
  EXPECT_TRUE(temp_folder_is_empty());
}

// A document holds its pictures in their files until it is saved: a file that changed by then
// fails the save instead of giving a page of other bytes, and the old file stays.
TEST_F(PdfExport, APictureFileChangedBeforeTheSaveFailsIt) {
  make_jpeg(folder_ / "a.jpg", 320, 240, 300);
  const fs::path pdf = folder_ / "changed.pdf";
  test_support::write_file(pdf, "the old file");
  PdfDocument document;
  ASSERT_TRUE(document);
  document.SetUp(false);
  CPdfWrite writer;
  ASSERT_TRUE(
      writer.WritePage2FileAutoResize(document.get(), document.font(), u16(folder_ / "a.jpg").c_str(), 0, 0, 300));
  // Bytes after the end of a JPEG leave the picture readable, so what has to be noticed is the
  // change of the file, not a broken image.
  std::ofstream(folder_ / "a.jpg", std::ios::app) << "more bytes";
  bool written = true;
  // Complete may report the failure by its result or by a PdfError; both count here.
  try {
    written = document.Complete(u16(pdf), false, "", "");
  } catch (const PdfError&) {
    written = false;
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(test_support::read_file(pdf), "the old file");
}

TEST_F(PdfExport, PdfaIsPartOneLevelBWithAnOutputIntentAndNoFont) {
  make_jpeg(folder_ / "a.jpg", 640, 480, 300);
  const fs::path pdf = folder_ / "archive.pdf";
  ASSERT_TRUE(write({folder_ / "a.jpg"}, pdf, {.pdfa = true}).written);

  const std::string meta = run("pdfinfo -meta " + quoted(pdf));
  EXPECT_NE(meta.find("pdfaid:part='1'"), std::string::npos) << meta;
  EXPECT_NE(meta.find("pdfaid:conformance='B'"), std::string::npos) << meta;
  // Streams are unpacked and object streams turned off, so that dictionary keys appear as plain
  // text for the search. PDF names are case-sensitive, which is why /SubType must not occur beside
  // /Subtype.
  const std::string objects = run("qpdf --qdf --object-streams=disable " + quoted(pdf) + " - | strings");
  EXPECT_NE(objects.find("/Subtype /XML"), std::string::npos);
  EXPECT_EQ(objects.find("/SubType"), std::string::npos);
  EXPECT_NE(objects.find("/OutputIntents"), std::string::npos);
  // pdffonts prints two heading lines before its list; nothing after them means the document
  // refers to no font.
  EXPECT_EQ(run("pdffonts " + quoted(pdf) + " | tail -n +3"), "");
}

TEST_F(PdfExport, NoPageWrittenMeansNoFile) {
  test_support::write_file(folder_ / "bad.jpg", "not a picture");
  const fs::path pdf = folder_ / "empty.pdf";
  const PdfExportResult result = write({folder_ / "bad.jpg", folder_ / "missing.jpg"}, pdf);
  EXPECT_FALSE(result.written);
  EXPECT_EQ(result.failedPages.size(), 2u);
  EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(PdfExport, AStopBetweenPagesWritesNothing) {
  make_jpeg(folder_ / "a.jpg", 64, 64, 0);
  const fs::path pdf = folder_ / "stopped.pdf";
  stop_ = true;
  EXPECT_FALSE(write({folder_ / "a.jpg"}, pdf).written);
  EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(PdfExport, AFailedWriteLeavesTheOldFileWhole) {
  make_jpeg(folder_ / "a.jpg", 1200, 900, 300, 3, 100);
  const fs::path pdf = folder_ / "kept.pdf";
  test_support::write_file(pdf, "the old file");
  // The size limit can't be raised again once set, so it is put on a child process and the test
  // program keeps its own.
  const pid_t child = fork();
  if (child == 0) {
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    // Passing the limit raises SIGXFSZ, which would kill the child. Ignored, it lets the write
    // fail with an error that the exporter has to handle.
    signal(SIGXFSZ, SIG_IGN);
    // _exit skips destructors, so the child does not delete the temporary folder that the parent
    // still looks into. Exit code 0 stands for the expected outcome, a write that reported
    // failure.
    _exit(write({folder_ / "a.jpg"}, pdf).written ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(test_support::read_file(pdf), "the old file");
  // The folder listing also shows that no half-written file was left beside the old one.
  EXPECT_EQ(test_support::folder_entries(folder_.path()), (std::vector<std::string>{"a.jpg", "kept.pdf"}));
}

TEST_F(PdfExport, SinglePageFilesFromSeveralWorkersAtOnce) {
  g_pdfOutputFolder = u16(folder_ / "每页");
  fs::create_directories(folder_ / "每页");
  std::vector<PDF_CREATE_DATA> items(9);
  for (int i = 0; i < 9; ++i) {
    const fs::path page = folder_ / ("页 " + std::to_string(i) + ".jpg");
    make_jpeg(page, 300 + i, 200, 150);
    // The copy below writes no terminator; the zeros set here end the path, which must be shorter
    // than the array.
    std::memset(&items[i], 0, sizeof(PDF_CREATE_DATA));
    const std::u16string path = u16(page);
    std::copy(path.begin(), path.end(), items[i].imagePath);
    items[i].quality = 50;
  }
  std::atomic<int> written{0};
  std::vector<std::thread> workers;
  for (int share = 0; share < 3; ++share) {
    workers.emplace_back([&, share] {
      // The shares are 0, 3, 6 and 1, 4, 7 and 2, 5, 8, so no two threads touch the same record.
      for (int i = share; i < 9; i += 3) {
        written += CreateSinglePagePdf(&items[i]) == 0 ? 1 : 0;
      }
    });
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  EXPECT_EQ(written, 9);
  for (int i = 0; i < 9; ++i) {
    const fs::path pdf = folder_ / "每页" / ("页 " + std::to_string(i) + ".pdf");
    EXPECT_EQ(images(pdf), std::to_string(300 + i) + "x200@150\n") << i;
  }
  EXPECT_TRUE(temp_folder_is_empty());
  PDF_CREATE_DATA missing{};
  // memcpy counts bytes and sizeof gives the literal's bytes with its terminator, so the whole
  // 16-bit string arrives.
  std::memcpy(missing.imagePath, u"/no/such/page.jpg", sizeof(u"/no/such/page.jpg"));
  EXPECT_EQ(CreateSinglePagePdf(&missing), -1);
}

}  // namespace
