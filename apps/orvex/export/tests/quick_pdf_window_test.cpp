// The quick PDF window driven with a stand-in page list: the paper label and preview page, the
// page number box, one file checked with pdfinfo, one file per image on three shares, the
// overwrite question, and failures kept in the status line.
#include "export/quick_pdf_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include <dui/basic_controls.h>
#include <dui/find_control.h>

#include "export/quick_pdf_paper.h"
#include "export_window_test.h"
#include "observed_window.h"
#include "window_test_support.h"

namespace {

using startup_test::WaitUntil;

TEST(QuickPdfPaper, SizesLabelsAndPlacement) {
  EXPECT_EQ(QuickPdfPaperSize(QStringLiteral("B4")).cx, 250);
  EXPECT_EQ(QuickPdfPaperSize(QStringLiteral("B4")).cy, 353);
  EXPECT_EQ(QuickPdfPaperSize(QStringLiteral("A0")).cx, 0) << "not a quick PDF paper";
  // Millimetres are cut off, not rounded: 2480 / 300 * 25.4 is 209.97 and gives 209. A resolution
  // of zero gives a size of zero instead of a division by it.
  EXPECT_EQ(PaperSizeLabel(ImageSizeMm(SIZE{2480, 3508}, 300)), QStringLiteral("209×297 MM"));
  EXPECT_EQ(PaperSizeLabel(ImageSizeMm(SIZE{2480, 3508}, 0)), QStringLiteral("0×0 MM"));
  // Mode 1 needs a picture smaller than the page in both directions. Reaching the page in just one
  // direction, or setting the flag, gives mode 2.
  EXPECT_EQ(PreviewPlacementMode(false, SIZE{100, 100}, SIZE{200, 200}), 1);
  EXPECT_EQ(PreviewPlacementMode(false, SIZE{200, 100}, SIZE{200, 200}), 2) << "as wide as the page";
  EXPECT_EQ(PreviewPlacementMode(true, SIZE{100, 100}, SIZE{200, 200}), 2) << "fit-to-page device";
  EXPECT_EQ(CompressionLevelOf(QStringLiteral("PDFComprRate_bad")), 50);
  EXPECT_EQ(CompressionLevelOf(QStringLiteral("PDFComprRate_best")), 100);
  // A name that is no known level, here an empty one, gives the middle value 75.
  EXPECT_EQ(CompressionLevelOf(QString()), 75);
}

TEST(QuickPdfPaper, TypedPageNumbers) {
  // The text counts from 1 and the index from 0, with three pages to choose from. Leading digits
  // are enough, so "2x" is page 2, but "x2" is not a number. Anything out of range, including a
  // number too long for an integer, gives -1.
  const struct {
    const char* text;
    int index;
  } cases[] = {{"1", 0}, {"3", 2}, {"0", -1}, {"4", -1}, {"2x", 1}, {"x2", -1}, {"99999999999999999999", -1}};
  for (const auto& c : cases) EXPECT_EQ(PageIndexFromText(QString::fromLatin1(c.text), 3), c.index) << c.text;
}

class QuickPdfWindow : public ExportWindowTest {
 protected:
  void Open() { OpenWindow(window, QStringLiteral("QuickPdf")); }
  dui::CPaintManagerUI& Manager() { return window.GetPaintManager(); }
  QString Text(const char16_t* name) { return ExportWindowTest::Text(Manager(), name); }
  // Selects an option of a group; turns a check box over.
  void Choose(const char16_t* name) {
    auto* option = dui::FindControlAs<dui::COptionUI>(Manager(), QString::fromUtf16(name));
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_NE(option, nullptr);
    // An option in a group can only be switched on, since choosing another one switches it off.
    // One without a group acts as a check box, so a second call undoes the first.
    option->Selected(option->GetGroup().isEmpty() ? !option->IsSelected() : true);
  }
  void TypePage(const QString& text) {
    auto* edit = dui::FindControlAs<dui::CControlUI>(Manager(), u"Format_Picid");
    edit->SetText(text);
    // The window takes the number over when the box loses focus, so that notification is sent by
    // hand after the text is set.
    Manager().SendNotify(edit, QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS));
  }
  // The sizes of a PDF's pages in points, as pdfinfo gives them.
  std::vector<std::string> PageSizes(const std::filesystem::path& pdf) {
    // With a page range pdfinfo prints one size line per page, and sed keeps just the part after
    // "size:". Pages beyond 99 would not be counted.
    const std::string report =
        export_test::run("pdfinfo -f 1 -l 99 " + export_test::quoted(pdf) + " | sed -n 's/^Page *[0-9]* size: *//p'");
    std::vector<std::string> sizes;
    // Only text ended by a line break is taken, so an empty report gives no sizes at all.
    for (std::size_t start = 0, end; (end = report.find('\n', start)) != std::string::npos; start = end + 1) {
      sizes.push_back(report.substr(start, end - start));
    }
    return sizes;
  }

  ObservedWindow<CQuickPdfWindow> window{QStringLiteral("QuickPDFDialog.xml"), &list, MakeHooks()};
};

TEST_F(QuickPdfWindow, PaperLabelAndPreviewPageFollowThePaperChoice) {
  // 600 pixels at 100 dpi are 152.4 mm and 400 are 101.6 mm, shown without the fraction.
  list.ticked = {Page("wide.jpg", 600, 400, 100)};
  Open();
  EXPECT_EQ(Text(u"PaperSize"), QStringLiteral("152×101 MM")) << "no paper: the picture's own size";
  // A width of zero stands for "no paper chosen"; the preview page then has the picture's own
  // pixel size, which is why the placement is 2.
  EXPECT_EQ(window.GetPaperSize().cx, 0);
  EXPECT_EQ(window.GetPreviewPageSize().cx, 600);
  EXPECT_EQ(window.GetPlacementMode(), 2);
  EXPECT_EQ(Text(u"txt_info"), QStringLiteral("（1/1）"));

  Choose(u"opt_SetPageSize");
  EXPECT_EQ(Text(u"PaperSize"), QStringLiteral("210×297 MM")) << "A4 portrait comes with the paper";
  // The paper is converted at the picture's resolution: 210 mm at 100 dpi is 826.8 pixels, cut to
  // 826, and 297 mm is 1169.
  EXPECT_EQ(window.GetPreviewPageSize().cx, 826);
  EXPECT_EQ(window.GetPreviewPageSize().cy, 1169);
  EXPECT_EQ(window.GetPlacementMode(), 1) << "smaller than the page in both directions";

  Choose(u"opt_Horizontal");
  EXPECT_EQ(Text(u"PaperSize"), QStringLiteral("297×210 MM"));
  EXPECT_EQ(window.GetPaperSize().cx, 297);
  EXPECT_EQ(window.GetPaperSize().cy, 210);
  startup_test::SaveScreenshot(Manager(), QStringLiteral("quick_pdf_window"), QStringLiteral("export"));

  // Choosing the check box again switches the paper off, which brings back the picture's own size
  // and disables the paper options.
  Choose(u"opt_SetPageSize");
  EXPECT_EQ(Text(u"PaperSize"), QStringLiteral("152×101 MM"));
  EXPECT_FALSE(dui::FindControlAs<dui::COptionUI>(Manager(), u"opt_A4")->IsEnabled());
}

TEST_F(QuickPdfWindow, PageButtonsAndThePageNumberBox) {
  list.ticked = {Page("a.jpg"), Page("b.jpg"), Page("c.jpg")};
  Open();
  // First, previous, next and last: enabled only where there is a page to go to.
  const auto enabled = [&] {
    std::string states;
    for (const char16_t* name : {u"Format_First", u"Format_Preview", u"Format_Nextview", u"Format_Last"}) {
      const dui::CControlUI* button = Manager().FindControl(QString::fromUtf16(name));
      states += button != nullptr && button->IsEnabled() ? '1' : '0';
    }
    return states;
  };
  EXPECT_EQ(enabled(), "0011") << "on the first page";
  Click(Manager(), u"Format_Last");
  EXPECT_EQ(window.GetCurrentPage(), 2);
  EXPECT_EQ(enabled(), "1100") << "on the last page";
  Click(Manager(), u"Format_Nextview");
  EXPECT_EQ(window.GetCurrentPage(), 2) << "nothing after the last";
  Click(Manager(), u"Format_Preview");
  EXPECT_EQ(window.GetCurrentPage(), 1);
  EXPECT_EQ(enabled(), "1111") << "between the first and the last";
  Click(Manager(), u"Format_First");
  Click(Manager(), u"Format_Preview");
  EXPECT_EQ(window.GetCurrentPage(), 0) << "nothing before the first";
  EXPECT_EQ(enabled(), "0011");

  TypePage(QStringLiteral("3"));
  EXPECT_EQ(window.GetCurrentPage(), 2);
  EXPECT_EQ(Text(u"txt_info"), QStringLiteral("（3/3）"));
  EXPECT_EQ(enabled(), "1100") << "a typed page number moves the buttons' states too";
  // A number outside 1 to 3 moves nothing, and the box goes back to the page still shown.
  for (const char* wrong : {"0", "4"}) {
    TypePage(QString::fromLatin1(wrong));
    EXPECT_EQ(window.GetCurrentPage(), 2) << wrong;
    EXPECT_EQ(Text(u"Format_Picid"), QStringLiteral("3")) << wrong;
  }
  TypePage(QString());
  EXPECT_EQ(Text(u"Format_Picid"), QString()) << "an empty box is left alone";
}

// Without a paper each page keeps its picture's size in points: 320 pixels at 300 dpi * 72 is
// 76.8, and 150 pixels at 150 dpi is 72. The middle page differs in size and resolution, so
// neither can be carried over from the first page unnoticed.
TEST_F(QuickPdfWindow, OneFileHoldsEveryPageAtItsOwnSizeOrOnThePaper) {
  list.ticked = {Page("a.jpg", 320, 240, 300), Page("b.jpg", 150, 300, 150), Page("c.jpg", 320, 240, 300)};
  savePath = (output.path() / "all.pdf").u16string();
  Open();
  Click(Manager(), u"StandardOKButton");
  // The file is written after the click returns, so the test waits for the window to close; -1
  // means it is still open.
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 20000));
  EXPECT_EQ(window.closed, 1);
  EXPECT_EQ(PageSizes(output.path() / "all.pdf"),
            (std::vector<std::string>{"76.8 x 57.6 pts", "72 x 144 pts", "76.8 x 57.6 pts"}));
}

TEST_F(QuickPdfWindow, OneFileOnA4Landscape) {
  list.ticked = {Page("a.jpg", 320, 240, 300), Page("b.jpg", 150, 300, 150)};
  savePath = (output.path() / "paper.pdf").u16string();
  Open();
  Choose(u"opt_SetPageSize");
  Choose(u"opt_Horizontal");
  Click(Manager(), u"StandardOKButton");
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 20000));
  EXPECT_EQ(window.closed, 1);
  // At 300 dpi 297 mm is 3507.9 pixels; 3507 of them make 841.7 points and 3508 make 841.9. The
  // pattern therefore leaves the decimals open.
  const auto sizes = PageSizes(output.path() / "paper.pdf");
  ASSERT_EQ(sizes.size(), 2u);
  // At the picture's resolution the millimetres round to a pixel, so the points differ a little.
  for (const std::string& size : sizes)
    EXPECT_THAT(size, ::testing::MatchesRegex("841\\.[0-9]+ x 59[45]\\.[0-9]+ pts.*"));
}

TEST_F(QuickPdfWindow, NinePicturesMakeThreeSharesAndNineFiles) {
  for (int i = 0; i < 9; ++i) list.ticked.push_back(Page("page" + std::to_string(i) + ".jpg"));
  Open();
  Choose(u"SingleLayerOutput");
  EXPECT_EQ(window.GetExportMode(), 1);
  Click(Manager(), u"StandardOKButton");
  // Checked right after the click, so the shares must be laid out before the click handler
  // returns, not once the work is under way.
  EXPECT_EQ(window.GetShareCount(), 3u);
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 30000));
  EXPECT_EQ(window.closed, 1);
  EXPECT_EQ(Text(u"Label_progress2"), QStringLiteral("9 / 9"));
  for (int i = 0; i < 9; ++i) {
    const std::filesystem::path pdf = output.path() / ("page" + std::to_string(i) + ".pdf");
    EXPECT_EQ(PageSizes(pdf).size(), 1u) << pdf;
  }
}

TEST_F(QuickPdfWindow, TwoPicturesMakeTwoShares) {
  // Both pictures have the same file name in different folders but go to one output folder, so the
  // names must be made distinct across the shares. Two pictures also show that no third share is
  // made without work for it.
  list.ticked = {Page("one/a.jpg"), Page("two/a.jpg")};
  Open();
  Choose(u"SingleLayerOutput");
  Click(Manager(), u"StandardOKButton");
  EXPECT_EQ(window.GetShareCount(), 2u);
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 20000));
  EXPECT_EQ(window.closed, 1);
  EXPECT_TRUE(std::filesystem::exists(output.path() / "a.pdf"));
  EXPECT_TRUE(std::filesystem::exists(output.path() / "a_2.pdf")) << "the second page does not overwrite the first";
}

TEST_F(QuickPdfWindow, CancelAtTheOverwriteQuestionAsksForTheFolderAgain) {
  list.ticked = {Page("a.jpg")};
  std::ofstream(output.path() / "a.pdf") << "old";
  // Answer 2 declines to overwrite, which leads back to the folder question; cancelFolderAfter
  // makes that second question come back without a folder.
  answer = 2;
  cancelFolderAfter = 2;
  Open();
  Choose(u"SingleLayerOutput");
  Click(Manager(), u"StandardOKButton");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], QStringLiteral("该文件夹下存在同名文件，是否覆盖？"));
  EXPECT_EQ(folderAsks, 2);
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }));
  EXPECT_EQ(window.closed, 2) << "no folder the second time";
  // Three bytes are the "old" written above, so the existing file was not touched.
  EXPECT_EQ(std::filesystem::file_size(output.path() / "a.pdf"), 3u);
}

TEST_F(QuickPdfWindow, AllFilesGoneClosesWithOneAtOnce) {
  list.ticked = {Page("a.jpg"), Page("b.jpg")};
  Open();
  // The files vanish only after the window has opened with them, so the loss is met at the OK
  // button. The window closes with 1, the value a finished export also gives, so 1 alone does not
  // prove that a PDF exists.
  std::filesystem::remove_all(pages.path());
  Click(Manager(), u"StandardOKButton");
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }));
  EXPECT_EQ(window.closed, 1);
  EXPECT_EQ(folderAsks, 0);
}

TEST_F(QuickPdfWindow, AFileThatCannotBeWrittenStaysInTheStatusLine) {
  list.ticked = {Page("a.jpg")};
  savePath = (output.path() / "missing" / "out.pdf").u16string();
  Open();
  Click(Manager(), u"StandardOKButton");
  // The window stays open after a failure, so the wait is for the status text, which begins with
  // the number of failed files.
  ASSERT_TRUE(WaitUntil([&] { return Text(u"Status").startsWith(u'1'); }, 20000));
  EXPECT_EQ(Text(u"Status"), QStringLiteral("1 个文件未能生成，首个：out.pdf"));
  EXPECT_EQ(window.closed, -1) << "no success for a failure";
  // The controls come back to life so that the user can try again in the same window.
  EXPECT_TRUE(dui::FindControlAs<dui::CControlUI>(Manager(), u"StandardOKButton")->IsEnabled());
  EXPECT_TRUE(dui::FindControlAs<dui::CControlUI>(Manager(), u"PDFComprRate_best")->IsEnabled());
}

TEST_F(QuickPdfWindow, PerImageFailuresStayInTheStatusLine) {
  list.ticked = {Page("a.jpg"), Page("b.jpg")};
  // A folder that is not empty takes the name b.pdf, so no file can be written there or put in its
  // place.
  std::filesystem::create_directories(output.path() / "b.pdf" / "in the way");
  Open();
  Choose(u"SingleLayerOutput");
  // The name b.pdf already exists, so the overwrite question comes up during the click; the answer
  // has to be set before it and lets the export go on.
  answer = 1;
  Click(Manager(), u"StandardOKButton");
  ASSERT_TRUE(WaitUntil([&] { return Text(u"Status").startsWith(u'1'); }, 20000));
  EXPECT_EQ(Text(u"Status"), QStringLiteral("1 个文件未能生成，首个：b.pdf"));
  EXPECT_EQ(window.closed, -1);
  // One failed file does not keep the others from being written.
  EXPECT_TRUE(std::filesystem::exists(output.path() / "a.pdf"));
}

}  // namespace
