// The list's commands on the real window with recording stand-ins: deleting a page, the buttons
// of a listed page, the selection buttons and looks, and the source picture.
#include <dui/basic_controls.h>
#include <dui/treeview.h>
#include <page_list.h>
#include <win/text.h>

#include <filesystem>

#include "imageviews/image_control_ex.h"
#include "main_window_fixture.h"
#include "ocr/main_task.h"

namespace main_window_test {
namespace {

namespace fs = std::filesystem;

// Page paths are held as UTF-16 strings, so they go through UTF-8 before the file system is asked
// about them.
fs::path PathOf(const std::u16string& file) { return fs::path(win::utf16_to_utf8(file)); }

// The same page is deleted twice with different answers from the recording dialog. The page's own
// file must outlive the deletion, while the picture named in its sourcePath goes with the list
// entry.
TEST_F(MainWindowTest, DeletingTheOnlyPageKeepsItsFileWhenOnlyRemovedFromTheList) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 400, 300)});
  const std::u16string source = Jpeg("a_source.jpg", 40, 30);
  // A separate file is written into the record by hand, so that the checks below can tell what
  // happens to the source picture from what happens to the page file.
  g_vecImageUnits.edit(0, [&](ImageUnitCells& page) { page.sourcePath = source; });
  const std::u16string file = window.GetPageFiles()[0];
  window.GetFileList()->SelectItem(0, false, false);
  // Starting from mode 0 makes the mode 2 expected at the end a change that comes from emptying
  // the list.
  window.SetDisplayMode(0);

  // Answer 2 cancels: the dialog is asked, but the page stays listed.
  dialogs_.delete_result = 2;
  window.OnPageDeleteClick();
  EXPECT_EQ(g_vecImageUnits.size(), 1u);

  // Answer 1 carries the deletion out. The dialog has by then been asked about index 0 twice, once
  // for each click.
  dialogs_.delete_result = 1;
  window.OnPageDeleteClick();
  EXPECT_EQ(dialogs_.deletes, (std::vector<std::vector<int>>{{0}, {0}}));
  EXPECT_TRUE(g_vecImageUnits.empty());
  EXPECT_TRUE(window.GetPageFiles().empty());
  EXPECT_EQ(window.GetFileListCount(), 0);
  EXPECT_TRUE(fs::exists(PathOf(file)));
  EXPECT_FALSE(fs::exists(PathOf(source)));
  // With no page left, the window's own index and the global one must both say -1.
  EXPECT_EQ(window.GetCurrentPage(), -1);
  EXPECT_EQ(g_nCurrentPage.load(), -1);
  EXPECT_EQ(window.GetDisplayMode(), 2);
  EXPECT_TRUE(Visible(u"ToolBar1rowTemp"));
  EXPECT_FALSE(Visible(u"ToolBar1row"));
  EXPECT_TRUE(Visible(u"ScannerListTip"));
  EXPECT_FALSE(Enabled(u"t2_rect"));
}

// A batch delete that takes the shown last page shows the new last one; one that empties the
// list gives the empty state, and the next scan starts a new document.
TEST_F(MainWindowTest, BatchDeletionShowsTheNewLastPageOrTheEmptyState) {
  struct Case {
    std::vector<int> removed;
    int shown;
  };
  // The first case removes the shown page 2 of 0 to 2, so page 1 becomes the last and is shown.
  // The second removes from the highest index down, because each removal would shift the indexes
  // above it.
  for (const Case& c : {Case{{2}, 1}, Case{{2, 1, 0}, -1}}) {
    SCOPED_TRACE(c.removed.size());
    TestMainWindow& window = Open();
    ImportAndWait({Jpeg("a.jpg", 200, 100), Jpeg("b.jpg", 200, 100), Jpeg("c.jpg", 200, 100)});
    window.GetFileList()->SelectItem(2, false, false);
    window.OnSelectAllClick();
    const std::size_t left = 3 - c.removed.size();
    // The callback does the removing that belongs to the delete window, and waits until the
    // window's file list has shrunk to the expected length. It holds references to this pass's
    // variables, so it must not run after the pass ends.
    dialogs_.remove_pages = [&] {
      for (int index : c.removed) window.DeletePage(index, false);
      WaitFor([&] { return window.GetPageFiles().size() == left; });
    };
    // The scan position starts at -1 so that its reset shows: with two pages left it is still -1,
    // with none left it becomes 0.
    g_nScanPosition = -1;
    window.OnBatchDeleteClick();
    ASSERT_EQ(dialogs_.deletes.size(), 1u);
    EXPECT_EQ(window.GetFileListCount(), static_cast<int>(left));
    EXPECT_EQ(window.GetCurrentPage(), c.shown);
    EXPECT_EQ(g_nCurrentPage.load(), c.shown);
    EXPECT_EQ(g_nScanPosition.load(), left > 0 ? -1 : 0);
    EXPECT_EQ(Visible(u"ScannerListTip"), left == 0);
    EXPECT_EQ(Visible(u"ToolBar1row"), left > 0);
    // The page list and the recorded dialogs outlast the window, so both are emptied here;
    // otherwise the second case would begin with the first one's two remaining pages and its
    // recorded question.
    CloseWindow();
    dialogs_.deletes.clear();
    g_vecImageUnits.clear();
  }
}

// A page whose file belongs to a waiting recognition task gets a message instead of the delete
// dialog. Once the task is completed, the same click deletes the page.
TEST_F(MainWindowTest, APageOfAWaitingOcrTaskIsNotDeleted) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 400, 300), Jpeg("b.jpg", 400, 300)});
  window.GetFileList()->SelectItem(1, false, false);
  MainTask_INFO task;
  task.nStatus = TaskStatus_Waiting;
  // The task is tied to the page by its file path, so the path is taken from the window's own list
  // at the selected index 1.
  task.vecFilePath.push_back(window.GetPageFiles()[1]);
  const std::size_t index = MainTaskList.append(task);
  window.OnPageDeleteClick();
  // The status changes before the checks, since a failing ASSERT would leave the test at once and
  // a waiting task would stay in the global list.
  MainTaskList.set_status(index, TaskStatus_Completed);
  ASSERT_EQ(prompts_.questions.size(), 1u);
  EXPECT_EQ(prompts_.questions[0], QStringLiteral("文件正在进行OCR识别，不可删除。"));
  EXPECT_TRUE(dialogs_.deletes.empty());
  EXPECT_EQ(g_vecImageUnits.size(), 2u);

  // Deleting the second of two shows the first.
  window.OnPageDeleteClick();
  EXPECT_EQ(g_vecImageUnits.size(), 1u);
  EXPECT_EQ(window.GetCurrentPage(), 0);
  EXPECT_EQ(window.GetImageView()->GetImageFile(), window.GetPageFiles()[0]);
}

// Up and Down move through the list and show each page they reach; past either end they stay.
TEST_F(MainWindowTest, ArrowKeysShowThePageTheyMoveTo) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 200, 100), Jpeg("b.jpg", 100, 200), Jpeg("c.jpg", 300, 100)});
  const std::vector<std::u16string> pages = window.GetPageFiles();
  ASSERT_EQ(pages.size(), 3u);
  window.GetFileList()->SelectItem(0);
  ASSERT_EQ(window.GetCurrentPage(), 0);
  struct Step {
    WPARAM key;
    int shown;
  };
  // The third Down arrives at the last page, 2, and the third Up at the first, 0; neither wraps
  // round nor clears the selection.
  for (const Step step : {Step{dui::VK_DOWN, 1}, Step{dui::VK_DOWN, 2}, Step{dui::VK_DOWN, 2}, Step{dui::VK_UP, 1},
                          Step{dui::VK_UP, 0}, Step{dui::VK_UP, 0}}) {
    // The key goes to the main window, not to the list. The window's page, the list's selection
    // and the picture must then agree.
    window.SendMessage(dui::WM_KEYDOWN, step.key, 0);
    EXPECT_EQ(window.GetCurrentPage(), step.shown);
    EXPECT_EQ(window.GetFileList()->GetCurSel(), step.shown);
    EXPECT_EQ(window.GetImageView()->GetImageFile(), pages[static_cast<std::size_t>(step.shown)]);
  }
}

// A page's check box ticked or unticked by hand moves the count and the tick-all button with it.
TEST_F(MainWindowTest, TickingAPageByHandIsCounted) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 200, 100), Jpeg("b.jpg", 100, 200)});
  // A tree node's folder button serves as the page's check box. Activating it takes the path of a
  // click, which is what moves the count.
  const auto tick = [&](int index) { window.GetFileList()->GetNode(index)->GetFolderButton()->Activate(); };
  // Ticking pages 1 and 0 counts up to 2/2; the same two again untick them, down to 0/2. The
  // tick-all button has three forms, for no page, some pages and all pages.
  const struct {
    int index;
    const char* count;
    const char16_t* tickAll;
  } steps[] = {{1, "1/2", u"list_select_Other"},
               {0, "2/2", u"list_select_All"},
               {1, "1/2", u"list_select_Other"},
               {0, "0/2", u"list_select_Null"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.count);
    tick(step.index);
    EXPECT_EQ(Control(u"SelectNum")->GetText(), QString::fromLatin1(step.count));
    EXPECT_TRUE(Visible(step.tickAll));
  }
}

// The page after the deleted one is shown; when the last page goes, the one before it is shown.
TEST_F(MainWindowTest, DeletingAPageShowsThePageThatFollowedIt) {
  struct Case {
    int deleted;
    int shown;  // in the list before the deletion
  } cases[] = {{0, 1}, {1, 2}, {2, 1}};
  // One window serves all three cases, so each case has to leave the list empty for the next
  // import.
  TestMainWindow& window = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE("deleting page " + std::to_string(c.deleted));
    ImportAndWait({Jpeg("a.jpg", 200, 100), Jpeg("b.jpg", 200, 100), Jpeg("c.jpg", 200, 100)});
    const std::vector<std::u16string> before = window.GetPageFiles();
    ASSERT_EQ(before.size(), 3u);
    window.GetFileList()->SelectItem(c.deleted, false, false);
    window.OnPageDeleteClick();
    ASSERT_EQ(window.GetPageFiles().size(), 2u);
    const std::u16string& expected = before[static_cast<std::size_t>(c.shown)];
    // The shown index counts in the old list. Deleting 0 shows old page 1, which now stands at 0;
    // deleting 2 shows old page 1, whose place has not moved.
    const int place = c.shown > c.deleted ? c.shown - 1 : c.shown;
    EXPECT_EQ(window.GetCurrentPage(), place);
    EXPECT_EQ(window.GetFileList()->GetCurSel(), place);
    EXPECT_EQ(window.GetImageView()->GetImageFile(), expected);
    // The two pages left are deleted one after the other; the second click works on the page that
    // the first one selected.
    window.GetFileList()->SelectItem(0, false, false);
    window.OnPageDeleteClick();
    window.OnPageDeleteClick();
    ASSERT_EQ(window.GetFileListCount(), 0);
  }
}

TEST_F(MainWindowTest, InsertAndAppendScanAroundTheirPage) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 200, 100), Jpeg("b.jpg", 200, 100), Jpeg("c.jpg", 200, 100), Jpeg("d.jpg", 200, 100),
                 Jpeg("e.jpg", 200, 100)});
  // Appending after page 4, the last of five, means inserting at 5. The scan is started with 5 as
  // the current page, yet the global index reads 4 again afterwards.
  g_nCurrentPage = 4;
  window.OnPageAppendClick();
  EXPECT_EQ(scans_.scans, std::vector<int>{kScanInsert});
  EXPECT_EQ(scans_.current_pages, std::vector<int>{5});
  EXPECT_EQ(window.GetInsertAnchor(), 5);
  EXPECT_EQ(g_nCurrentPage.load(), 4);

  // Inserting uses the current page itself as the anchor, so 2 stays 2, with the same scan kind as
  // appending.
  g_nCurrentPage = 2;
  window.OnPageInsertClick();
  EXPECT_EQ(window.GetInsertAnchor(), 2);
  EXPECT_EQ(scans_.scans, (std::vector<int>{kScanInsert, kScanInsert}));

  window.OnPageRescanClick();
  EXPECT_EQ(scans_.scans.back(), kScanReplaceCurrent);
}

TEST_F(MainWindowTest, DetailsNeedASelectedPage) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 200, 100)});
  // Index -1 clears the selection, and the click must then open nothing.
  window.GetFileList()->SelectItem(-1, false, false);
  window.OnPageDetailsClick();
  EXPECT_TRUE(dialogs_.details.empty());
  window.GetFileList()->SelectItem(0, false, false);
  window.OnPageDetailsClick();
  EXPECT_EQ(dialogs_.details, window.GetPageFiles());
}

TEST_F(MainWindowTest, SelectionButtonsAndListLooks) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 200, 100), Jpeg("b.jpg", 200, 100)});
  window.OnSelectAllClick();
  EXPECT_TRUE(Visible(u"list_select_All"));
  EXPECT_FALSE(Visible(u"list_select_Null"));
  window.OnSelectNoneClick();
  EXPECT_TRUE(Visible(u"list_select_Null"));
  EXPECT_FALSE(Visible(u"list_select_All"));
  EXPECT_FALSE(Visible(u"list_select_Other"));

  window.OnListLookClick();
  EXPECT_EQ(window.GetListViewMode(), 1);
  window.OnThumbnailLookClick();
  EXPECT_EQ(window.GetListViewMode(), 0);
  // While this flag is 0 the click is ignored and the look stays 0. The flag is global, so it is
  // set back at once for the tests that follow.
  g_nListReady = 0;
  window.OnListLookClick();
  g_nListReady = 1;
  EXPECT_EQ(window.GetListViewMode(), 0);
}

TEST_F(MainWindowTest, SourcePictureOnlyAfterATreatment) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 200, 100)});
  // The first of the three levels is the one read back as kind 1 below.
  window.SetAdjustLevels(2, 0, 0);
  // With applied kind 0 there is nothing to undo, so the click leaves the level at 2. With kind 4
  // it puts both the level and the shown colour mode back to 0.
  window.SetAppliedColourKind(0);
  window.OnSourcePictureClick();
  EXPECT_EQ(window.GetAdjustLevel(1), 2);
  window.SetAppliedColourKind(4);
  window.OnSourcePictureClick();
  EXPECT_EQ(window.GetAdjustLevel(1), 0);
  EXPECT_EQ(window.GetShownColorMode(), 0);
}

}  // namespace
}  // namespace main_window_test
