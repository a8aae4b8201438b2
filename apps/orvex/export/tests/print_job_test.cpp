// Printing: the paper table, where an image goes on the printable area, and whole jobs printed
// through Qt's printer into PDF files checked with pdfinfo and pdftoppm.
#include "export/print_job.h"

#include <gtest/gtest.h>

#include <fstream>

#include <opencv2/imgcodecs.hpp>

#include <test_support/temporary_folder.h>

#include "export/print_paper.h"
#include "export_fixtures.h"
#include "image_files.h"

namespace {

using export_test::quoted;
using export_test::run;

// The entry text has to match as a whole: "A2" is found without its millimetres, but a bare
// "Letter" gives nothing because its entry includes the size. Landscape swaps the listed sides, so
// B0 at 1000 by 1414 comes back 1414 wide and 1000 high, while the code is the same for both
// orientations.
TEST(PrintPaper, TableEntriesCustomSidesAndPixels) {
  struct Case {
    std::u16string entry;
    bool landscape;
    int code, width, height;
  };
  const Case cases[] = {
      {u"B0 (1000\u00D71414)", true, 256, 1414, 1000},
      {u"A4 (210\u00D7297)", false, 9, 210, 297},
      {u"A2", false, 66, 420, 594},
      {u"Letter(216\u00D7279)", false, 1, 216, 279},
      {u"Legal(216\u00D7356)", true, 5, 356, 216},
      {u"B5", false, 13, 176, 250},
  };
  for (const Case& c : cases) {
    const auto paper = LookUpPaper(c.entry, c.landscape);
    ASSERT_TRUE(paper.has_value());
    EXPECT_EQ(paper->code, c.code);
    EXPECT_EQ(paper->widthMm, c.width);
    EXPECT_EQ(paper->heightMm, c.height);
  }
  EXPECT_FALSE(LookUpPaper(u"Letter", false).has_value());
  EXPECT_FALSE(LookUpPaper(u"", false).has_value());

  // A side typed by the user is limited to 100 to 500 mm: 50 is raised to 100, 800 is lowered to
  // 500, and 321 passes unchanged.
  EXPECT_EQ(LimitCustomPaperSide(50), 100);
  EXPECT_EQ(LimitCustomPaperSide(800), 500);
  EXPECT_EQ(LimitCustomPaperSide(321), 321);
  // The order in which the two sides are given does not count. Portrait makes the shorter one the
  // width, so 300 and 200 become 200 by 300, and landscape makes the longer one the width.
  const SIZE portrait = CustomPaperSize(300, 200, false);
  EXPECT_EQ(portrait.cx, 200);
  EXPECT_EQ(portrait.cy, 300);
  const SIZE landscape = CustomPaperSize(200, 300, true);
  EXPECT_EQ(landscape.cx, 300);
  // 210 mm / 25.4 * 300 dpi is 2480.3, which comes out as 2480 whole pixels.
  EXPECT_EQ(PaperPixels(210, 300), 2480);

  // Code 256 does not name one paper, so the sides decide. 500 by 353 is recognised as B3 although
  // it lies on its side, and 123 by 456 matches no standard size and keeps its exact millimetres.
  EXPECT_EQ(PageSizeOfPaper(256, 500, 353).id(), QPageSize::B3);
  EXPECT_EQ(PageSizeOfPaper(1, 216, 279).id(), QPageSize::Letter);
  EXPECT_EQ(PageSizeOfPaper(256, 123, 456).size(QPageSize::Millimeter), QSizeF(123, 456));
}

TEST(PrintPlacement, ByScaleAndAlignment) {
  struct Case {
    int scale, alignHor, alignVer;
    cv::Size image;
    int dpi;
    QPointF printer;
    QRect target;
    cv::Rect part;
  };
  // In printer dots: at 600 dpi this is 8 by 11 inches.
  const QSize area(4800, 6600);
  // Fit takes the smaller ratio: for 2000x3000, min(4800/2000, 6600/3000) = 2.2 gives 4400x6600,
  // and centring halves the 400 dots left over. Actual size multiplies by printer dpi over image
  // dpi, so 1000 pixels at 600 dpi take 500 dots at 300, and right alignment starts them at 4800 -
  // 500 = 4300. In the cut case 3000 pixels would need 6000 dots, so the part keeps 4800 / 2 =
  // 2400 columns. The unknown scale 7 yields an empty target and part.
  const Case cases[] = {
      {kPrintFit, 1, 1, {2000, 3000}, 300, {600, 600}, {200, 0, 4400, 6600}, {0, 0, 2000, 3000}},
      {kPrintFit, 2, 2, {2000, 1000}, 300, {600, 600}, {0, 4200, 4800, 2400}, {0, 0, 2000, 1000}},
      {kPrintActualSize, 0, 0, {1000, 1500}, 300, {600, 600}, {0, 0, 2000, 3000}, {0, 0, 1000, 1500}},
      {kPrintActualSize, 2, 0, {1000, 1500}, 600, {300, 300}, {4300, 0, 500, 750}, {0, 0, 1000, 1500}},
      // Larger than the area: cut at the right and the bottom.
      {kPrintActualSize, 1, 1, {3000, 3000}, 300, {600, 600}, {0, 300, 4800, 6000}, {0, 0, 2400, 3000}},
      {kPrintStretch, 1, 1, {10, 10}, 300, {600, 600}, {0, 0, 4800, 6600}, {0, 0, 10, 10}},
      {7, 1, 1, {10, 10}, 300, {600, 600}, {}, {}},
  };
  for (const Case& c : cases) {
    const PrintPlacement placed = PlacePrintImage(c.scale, c.alignHor, c.alignVer, c.image, c.dpi, area, c.printer);
    EXPECT_EQ(placed.target, c.target) << c.scale << " " << c.image.width;
    EXPECT_EQ(placed.part, c.part) << c.scale << " " << c.image.width;
  }
  // An image without pixels has no ratio to scale by, so the answer must be an empty target.
  EXPECT_TRUE(PlacePrintImage(kPrintFit, 1, 1, {0, 0}, 300, area, {600, 600}).target.isEmpty());
}

class PrintJobs : public ::testing::Test {
 protected:
  // With an output folder set, jobs end up as PDF files there instead of on a printer. The wait of
  // zero keeps the tests from pausing between pages.
  void SetUp() override {
    settings.outputFolder = folder.path();
    settings.pageWaitMs = 0;
  }
  // A cv::Mat carries no resolution, so the dpi is added to the file after it is written; zero or
  // less skips that step.
  std::u16string Jpeg(const std::string& name, const cv::Mat& picture, int dpi) {
    const std::filesystem::path file = folder / name;
    cv::imwrite(file.string(), picture);
    if (dpi > 0) SetMyExifInfo(file, dpi);
    return file.u16string();
  }
  // One field of pdfinfo's report, without the spaces around it.
  std::string Info(const std::string& document, const std::string& field) {
    // Error output is merged in, and a missing field returns the whole report, so a failed
    // comparison shows what pdfinfo complained about.
    const std::string report = run("pdfinfo " + quoted(folder / document) + " 2>&1");
    const std::size_t at = report.find(field + ":");
    if (at == std::string::npos) return report;
    const std::size_t start = report.find_first_not_of(' ', at + field.size() + 1);
    // The value runs to the end of its line. A blank value gives an empty string, because the
    // first character that is not a space is then the line break itself.
    return report.substr(start, report.find('\n', start) - start);
  }
  // The first page rendered at 20 dots per inch.
  cv::Mat Render(const std::string& document) {
    // pdftoppm adds the page number to the name it is given and pads it to the digits of the page
    // count. "render-1.png" therefore holds only for documents of fewer than ten pages.
    run("pdftoppm -r 20 -png -f 1 -l 1 " + quoted(folder / document) + " " + quoted(folder / "render"));
    const cv::Mat page = cv::imread((folder / "render-1.png").string(), cv::IMREAD_COLOR);
    // Removed so that a later rendering that fails yields an empty image and not this page again.
    std::filesystem::remove(folder / "render-1.png");
    return page;
  }

  test_support::TemporaryFolder folder;
  PrintJobSettings settings;
  std::atomic<bool> stop{false};
};

// Copies are separate jobs, not repeated pages: two copies make two documents of one page,
// numbered from 1 in both title and file name. No paper is set here, so the A4 portrait size also
// checks the defaults of the settings.
TEST_F(PrintJobs, OneJobPerCopyNamedByCopy) {
  settings.files = {Jpeg("page.jpg", cv::Mat(300, 200, CV_8UC3, cv::Scalar(0, 0, 255)), 300)};
  settings.copies = 2;
  std::vector<std::string> told;
  const PrintOutcome outcome = PrintProcess(settings, stop, [&](int copy, int copies, int page, int pages) {
    told.push_back(std::to_string(copy) + "/" + std::to_string(copies) + " " + std::to_string(page) + "/" +
                   std::to_string(pages));
  });
  EXPECT_EQ(outcome, PrintOutcome::kPrinted);
  EXPECT_EQ(told, (std::vector<std::string>{"1/2 1/1", "2/2 1/1"}));
  for (const char* document : {"PrintDoc1", "PrintDoc2"}) {
    const std::string file = std::string(document) + ".pdf";
    EXPECT_EQ(Info(file, "Title"), document);
    EXPECT_EQ(Info(file, "Pages"), "1");
    EXPECT_EQ(Info(file, "Page size"), "595 x 842 pts (A4)");
  }
}

TEST_F(PrintJobs, CustomPaperAndLandscape) {
  settings.files = {Jpeg("page.jpg", cv::Mat(300, 200, CV_8UC3, cv::Scalar(0, 0, 255)), 300)};
  settings.paperCode = 256;
  settings.paperWidthMm = 353;
  settings.paperHeightMm = 500;
  settings.imageDpi = 300;
  ASSERT_EQ(PrintProcess(settings, stop, nullptr), PrintOutcome::kPrinted);
  // 353 mm * 72 / 25.4 is 1000.6 points and 500 mm is 1417.3, which pdfinfo shows rounded.
  EXPECT_EQ(Info("PrintDoc1.pdf", "Page size"), "1001 x 1417 pts");
  // For landscape the caller passes the sides already turned, 297 wide and 210 high, together with
  // the orientation. The second job has the same name as the first and replaces its file.
  settings.orientation = 1;
  settings.paperCode = 9;
  settings.paperWidthMm = 297;
  settings.paperHeightMm = 210;
  ASSERT_EQ(PrintProcess(settings, stop, nullptr), PrintOutcome::kPrinted);
  EXPECT_EQ(Info("PrintDoc1.pdf", "Page size"), "842 x 595 pts (A4)");
}

TEST_F(PrintJobs, PlacementOnThePrintedPage) {
  // A4 at 20 dpi renders as 166 x 234 pixels.
  cv::Mat quarters(4000, 3000, CV_8UC3, cv::Scalar(0, 0, 255));
  // The green quarter alone is 15 by 20 inches at 100 dpi, larger than A4. A page cut from the
  // top-left corner is therefore green throughout, while one cut from the middle would show red
  // near its far corner.
  quarters(cv::Rect(0, 0, 1500, 2000)).setTo(cv::Scalar(0, 255, 0));
  struct Case {
    int scale, alignHor, alignVer;
    cv::Mat picture;
    int dpi;
    std::vector<std::pair<cv::Point, cv::Vec3b>> pixels;
  };
  // OpenCV keeps the channels in the order blue, green, red.
  const cv::Vec3b red(0, 0, 255), green(0, 255, 0), white(255, 255, 255);
  const Case cases[] = {
      // 2 x 1 inch fitted across the page and centred: 166 x 83 from y = 75.
      {kPrintFit,
       1,
       1,
       cv::Mat(300, 600, CV_8UC3, cv::Scalar(0, 0, 255)),
       300,
       {{{82, 117}, red}, {{82, 60}, white}, {{82, 175}, white}}},
      // 2 x 2 inches at the top left: 40 x 40 pixels.
      {kPrintActualSize,
       0,
       0,
       cv::Mat(600, 600, CV_8UC3, cv::Scalar(0, 0, 255)),
       300,
       {{{20, 20}, red}, {{60, 60}, white}, {{20, 60}, white}}},
      // 30 x 40 inches at actual size: only its top-left, green, part fits.
      {kPrintActualSize, 1, 1, quarters, 100, {{{5, 5}, green}, {{160, 229}, green}}},
  };
  for (const Case& c : cases) {
    settings.files = {Jpeg("page.jpg", c.picture, c.dpi)};
    settings.printScale = c.scale;
    settings.alignHor = c.alignHor;
    settings.alignVer = c.alignVer;
    ASSERT_EQ(PrintProcess(settings, stop, nullptr), PrintOutcome::kPrinted);
    const cv::Mat page = Render("PrintDoc1.pdf");
    // Must hold before pixels are read, since at() does not report a point outside the image; it
    // also catches a rendering that failed and came back empty.
    ASSERT_EQ(page.size(), cv::Size(166, 234));
    for (const auto& [point, colour] : c.pixels) {
      const cv::Vec3b seen = page.at<cv::Vec3b>(point);
      // JPEG and rendering shift colours slightly, so each channel may be off by 40. The
      // conversion to int matters: subtracting unsigned bytes saturates at 0 and would hide a
      // channel that is too dark.
      EXPECT_LE(cv::norm(cv::Vec3i(seen) - cv::Vec3i(colour), cv::NORM_INF), 40)
          << c.scale << " at " << point.x << "," << point.y << ": " << seen;
    }
  }
}

TEST_F(PrintJobs, NoCopiesNonJpegPagesAndJobsThatCannotStart) {
  settings.files = {Jpeg("page.jpg", cv::Mat(30, 20, CV_8UC3, cv::Scalar(0, 0, 255)), 300)};
  settings.copies = 0;
  EXPECT_EQ(PrintProcess(settings, stop, nullptr), PrintOutcome::kNothing);
  EXPECT_FALSE(std::filesystem::exists(folder / "PrintDoc1.pdf"));

  settings.copies = 1;
  const std::filesystem::path png = folder / "page.png";
  cv::imwrite(png.string(), cv::Mat(30, 20, CV_8UC3, cv::Scalar(0, 0, 255)));
  // A PNG between two JPEGs shows that a page which cannot be printed is passed over without
  // ending the job, and that progress is told for the two printed pages only.
  settings.files = {settings.files[0], png.u16string(), settings.files[0]};
  int told = 0;
  std::vector<PageFailure> skipped;
  ASSERT_EQ(PrintProcess(
                settings, stop, [&](int, int, int, int) { ++told; }, &skipped),
            PrintOutcome::kPrinted);
  EXPECT_EQ(told, 2);
  EXPECT_EQ(Info("PrintDoc1.pdf", "Pages"), "2") << "the PNG is skipped";
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].path, png.u16string());
  EXPECT_EQ(skipped[0].problem, FileProblem::kNotPicture);
  // Without this, the check below that no document appears would find the one from the job above.
  std::filesystem::remove(folder / "PrintDoc1.pdf");

  // Nothing to print: no job, no blank page, each file with its reason.
  const std::filesystem::path empty = folder / "empty.jpg";
  // Closing the new stream at once leaves a file of zero bytes, which is reported as kEmpty. The
  // third path is never created and is reported as kMissing.
  std::ofstream(empty).close();
  settings.files = {png.u16string(), empty.u16string(), (folder / "gone.jpg").u16string()};
  skipped.clear();
  EXPECT_EQ(PrintProcess(settings, stop, nullptr, &skipped), PrintOutcome::kNoPrintables);
  EXPECT_FALSE(std::filesystem::exists(folder / "PrintDoc1.pdf"));
  ASSERT_EQ(skipped.size(), 3u);
  EXPECT_EQ(skipped[0].problem, FileProblem::kNotPicture);
  EXPECT_EQ(skipped[1].problem, FileProblem::kEmpty);
  EXPECT_EQ(skipped[2].problem, FileProblem::kMissing);

  // With an empty file list the job falls back to the single path in the settings.
  settings.files.clear();
  settings.path = folder.path().u16string() + u"/page.jpg";
  ASSERT_EQ(PrintProcess(settings, stop, nullptr), PrintOutcome::kPrinted);
  EXPECT_EQ(Info("PrintDoc1.pdf", "Pages"), "1") << "the record's own path";

  settings.outputFolder = folder / "missing" / "folder";
  EXPECT_EQ(PrintProcess(settings, stop, nullptr), PrintOutcome::kNotStarted);
  // The folder is cleared so that the job goes to the named printer instead of to a file.
  settings.outputFolder.clear();
  settings.printerName = u"No such printer here";
  EXPECT_EQ(PrintProcess(settings, stop, nullptr), PrintOutcome::kNotStarted);
}

TEST_F(PrintJobs, StopEndsTheWaitAndTheJob) {
  const std::u16string page = Jpeg("a.jpg", cv::Mat(30, 20, CV_8UC3, cv::Scalar(0, 0, 255)), 300);
  settings.files = {page, page};
  settings.copies = 3;
  // A full wait would last a minute. The first progress call sets the stop flag, so finishing
  // within ten seconds shows that the wait itself watches the flag. The stopped job still counts
  // as printed and leaves its document, but the second copy is never begun.
  settings.pageWaitMs = 60000;
  const auto start = std::chrono::steady_clock::now();
  const PrintOutcome outcome = PrintProcess(settings, stop, [&](int, int, int, int) { stop = true; });
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(outcome, PrintOutcome::kPrinted);
  EXPECT_TRUE(std::filesystem::exists(folder / "PrintDoc1.pdf"));
  EXPECT_FALSE(std::filesystem::exists(folder / "PrintDoc2.pdf"));
}

}  // namespace
