// The TIFF export window driven with a stand-in page list: paired choices, the layouts, the
// multi-page file counted with tiffinfo, the size limit, and failures kept in the status line.
#include "export/tiff_window.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <fstream>

#include <dui/basic_controls.h>
#include <dui/find_control.h>

#include "export_window_test.h"
#include "observed_window.h"
#include "window_test_support.h"

namespace {

using startup_test::WaitUntil;

class TiffWindow : public ExportWindowTest {
 protected:
  void Open() { OpenWindow(window, QStringLiteral("生成TIFF")); }
  dui::CPaintManagerUI& Manager() { return window.GetPaintManager(); }
  QString Text(const char16_t* name) { return ExportWindowTest::Text(Manager(), name); }
  dui::COptionUI* Option(const char16_t* name) {
    return dui::FindControlAs<dui::COptionUI>(Manager(), QString::fromUtf16(name));
  }
  void Tick(int pages) {
    for (int i = 0; i < pages; ++i) list.ticked.push_back(Page("page" + std::to_string(i) + ".jpg"));
  }
  // The leading "0" keeps stoi from throwing when the command prints nothing; otherwise it changes
  // no value, as "04\n" still reads as 4. A missing file counts as 0 directories.
  int Directories(const std::filesystem::path& tiff) {
    return std::stoi(
        "0" + export_test::run("tiffinfo " + export_test::quoted(tiff) + " 2>/dev/null | grep -c '^TIFF Directory'"));
  }

  // The window is given the address of list and the hooks of the base class, which is constructed
  // before this member.
  ObservedWindow<CTiffWindow> window{QStringLiteral("TiffDialog.xml"), &list, MakeHooks()};
};

TEST_F(TiffWindow, ChoicesComeInPairsAndFollowTheColourRule) {
  Open();
  EXPECT_TRUE(Option(u"CompressLZW")->IsSelected());
  EXPECT_FALSE(Option(u"CompressG4_")->IsEnabled()) << "colour: no Group 4";
  EXPECT_TRUE(Option(u"CompressJPEG")->IsEnabled());

  // Each choice consists of two controls, here TiffGray and TiffGray_. The tests click one and
  // check the other, so a pair that fell out of step would be caught.
  Click(Manager(), u"TiffGray_");
  EXPECT_TRUE(Option(u"TiffGray")->IsSelected());
  EXPECT_FALSE(Option(u"TiffColor")->IsSelected());
  EXPECT_FALSE(Option(u"TiffColor_")->IsSelected());
  EXPECT_TRUE(Option(u"CompressG4")->IsEnabled());
  EXPECT_FALSE(Option(u"CompressJPEG_")->IsEnabled());
  EXPECT_EQ(g_tiffColorMode, 2);

  Click(Manager(), u"CompressG4");
  EXPECT_TRUE(Option(u"CompressG4_")->IsSelected());
  EXPECT_FALSE(Option(u"CompressLZW")->IsSelected());
  // The rule works both ways: colour disables Group 4, and choosing Group 4 disables colour, so
  // the two cannot be combined from either side.
  EXPECT_FALSE(Option(u"TiffColor")->IsEnabled()) << "Group 4 is grey only";
  EXPECT_EQ(g_tiffCompression, 4);

  Click(Manager(), u"singlelayer_image");
  EXPECT_TRUE(Option(u"singlelayer")->IsSelected());
  EXPECT_FALSE(Option(u"multilayer")->IsSelected());
  // Layout mode 0 is one file per page and 1 is all pages in one file.
  EXPECT_EQ(window.GetLayoutMode(), 0);
  Click(Manager(), u"multilayer");
  EXPECT_TRUE(Option(u"multilayer_image")->IsSelected());
  EXPECT_EQ(window.GetLayoutMode(), 1);
}

TEST_F(TiffWindow, NoTickedPageGivesTheRedText) {
  list.ticked = {(pages.path() / "notes.txt").u16string()};
  Open();
  Click(Manager(), u"ScanCheckButton");
  EXPECT_EQ(Text(u"Status"), QStringLiteral("请先在右侧列表中选取目标文件！"));
  EXPECT_TRUE(dui::FindControlAs<dui::CControlUI>(Manager(), u"Status")->IsVisible());
  // The check for pages comes before the question for a folder, so the user is not asked in vain.
  EXPECT_EQ(folderAsks, 0);
  startup_test::SaveScreenshot(Manager(), QStringLiteral("tiff_window"), QStringLiteral("export"));
}

TEST_F(TiffWindow, TenPagesOneFileEach) {
  Tick(10);
  Open();
  Click(Manager(), u"singlelayer");
  Click(Manager(), u"ScanCheckButton");
  // The export goes on after the click returns. The 30 seconds are only an upper bound, as the
  // wait ends once the window closes.
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 30000));
  EXPECT_EQ(window.closed, 1);
  EXPECT_EQ(Text(u"MProgress"), QStringLiteral("10 / 10"));
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Directories(output.path() / ("page" + std::to_string(i) + ".tif")), 1) << i;
  }
}

TEST_F(TiffWindow, AllPagesInOneFile) {
  Tick(4);
  savePath = (output.path() / "all.tif").u16string();
  Open();
  // No layout is clicked first: the window opens with the multi-page layout chosen, and the file
  // goes to savePath.
  Click(Manager(), u"ScanCheckButton");
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 30000));
  EXPECT_EQ(window.closed, 0);
  EXPECT_FALSE(window.IsSizeExceeded());
  EXPECT_EQ(Directories(output.path() / "all.tif"), 4);
}

TEST_F(TiffWindow, TheSizeLimitStopsTheFileAndSetsTheFlag) {
  list.ticked = {Page("a.jpg", 600, 400, 300), Page("b.jpg", 600, 400, 300), Page("c.jpg", 600, 400, 300)};
  savePath = (output.path() / "big.tif").u16string();
  Open();
  Click(Manager(), u"CompressNone");
  // Without compression the sizes can be worked out: each page takes 600 * 400 * 3 = 720,000
  // bytes, so the first fits under the limit and the second would bring the file to 1,440,000. The
  // limit has to be set before the export starts.
  window.SetSizeLimit(1'000'000);
  Click(Manager(), u"ScanCheckButton");
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 30000));
  // A file cut short still closes with 0, like a complete one; only the flag tells the opener the
  // difference.
  EXPECT_EQ(window.closed, 0);
  EXPECT_TRUE(window.IsSizeExceeded()) << "the opener shows the 4 GB message";
  EXPECT_EQ(Directories(output.path() / "big.tif"), 1) << "the pages before the limit are kept";
}

// Its success closes with 0, so a close by the desktop must not look like one.
TEST_F(TiffWindow, ClosedByTheDesktopIsCancelledLikeTheCloseButton) {
  Tick(1);
  Open();
  window.GetWidget()->close();
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }));
  EXPECT_EQ(window.closed, 2);
  EXPECT_FALSE(window.IsSizeExceeded());
}

TEST_F(TiffWindow, CancelAtTheOverwriteQuestionKeepsTheWindowOpen) {
  list.ticked = {Page("a.jpg")};
  savePath = (output.path() / "old.tif").u16string();
  std::ofstream(output.path() / "old.tif") << "old";
  answer = 2;
  Open();
  Click(Manager(), u"ScanCheckButton");
  // There is no wait here, because the question is asked while the click is still being handled.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], QStringLiteral("该文件夹下存在同名文件，是否覆盖？"));
  EXPECT_TRUE(dui::FindControlAs<dui::CControlUI>(Manager(), u"ScanCheckButton")->IsEnabled());
  // Here the wait is meant to run out: 300 ms without a close shows that the cancel left the
  // window open.
  EXPECT_FALSE(WaitUntil([&] { return window.closed != -1; }, 300));
  EXPECT_EQ(std::filesystem::file_size(output.path() / "old.tif"), 3u);
}

TEST_F(TiffWindow, FilesThatCannotBeWrittenStayInTheStatusLine) {
  list.ticked = {Page("one/a.jpg"), Page("two/b.jpg")};
  // A folder that is not empty takes the name b.tif, so the second page has nowhere to go while
  // the first can still be written.
  std::filesystem::create_directories(output.path() / "b.tif" / "in the way");
  Open();
  Click(Manager(), u"singlelayer");
  answer = 1;
  Click(Manager(), u"ScanCheckButton");
  // The window stays open after a failure, so the test waits for the status line to begin with the
  // number of failed files, not for a close.
  ASSERT_TRUE(WaitUntil([&] { return Text(u"Status").startsWith(u'1'); }, 20000));
  EXPECT_EQ(Text(u"Status"), QStringLiteral("1 个文件未能生成，首个：b.tif"));
  EXPECT_EQ(window.closed, -1) << "no success for a failure";
  EXPECT_TRUE(dui::FindControlAs<dui::CControlUI>(Manager(), u"ScanCheckButton")->IsEnabled());
  EXPECT_EQ(Directories(output.path() / "a.tif"), 1);
}

TEST_F(TiffWindow, AMultiPageFileThatCannotBeWrittenStaysInTheStatusLine) {
  list.ticked = {Page("a.jpg")};
  savePath = (output.path() / "missing" / "all.tif").u16string();
  Open();
  Click(Manager(), u"ScanCheckButton");
  ASSERT_TRUE(WaitUntil([&] { return Text(u"Status").startsWith(u'1'); }, 20000));
  // The status names the output file and not the page, and counts files: one multi-page file that
  // fails is 1, however many pages it was to hold.
  EXPECT_EQ(Text(u"Status"), QStringLiteral("1 个文件未能生成，首个：all.tif"));
  EXPECT_EQ(window.closed, -1);
}

}  // namespace
