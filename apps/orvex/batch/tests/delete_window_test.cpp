// The batch delete window: order and labels, the two choices, the single-page confirmation,
// the missing selection and a close during a run.
#include "batch/batch_delete_window.h"

#include <win/messages.h>

#include "batch_window_test_base.h"
#include "foundation/batch_processing.h"
#include "foundation/page_list.h"

namespace batch_test {
namespace {

using startup_test::WaitUntil;

class DeleteWindow : public BatchWindowTest {
 protected:
  // No picture files are written: the tests judge a deletion by the calls that list records and by
  // the number of page records left. The ticks are replaced as a whole, so a second call starts
  // afresh.
  void ListOf(int count, std::set<int> tick) {
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < count; ++i) files.push_back(pages.path() / ("page" + std::to_string(i) + ".jpg"));
    FillPageList(list, files);
    list.ticked = std::move(tick);
  }
  dui::CPaintManagerUI& Pm() { return window.GetPaintManager(); }
  ObservedWindow<CBatchDelWindow> window{QStringLiteral("BatchDelDialog.xml"), &list, MakeHooks()};
};

// Deleting from the top down keeps the remaining indexes valid. If page 2 went first, the pages at
// 5 and 7 would move to 4 and 6, and the next deletions would hit their neighbours.
TEST_F(DeleteWindow, TickedPagesGoFromTheHighestIndexDown) {
  ListOf(10, {2, 5, 7});
  Open(window, QStringLiteral("批量删除"));
  EXPECT_EQ(Text(Pm(), QStringLiteral("MProgress")), QStringLiteral("0/3"));
  EXPECT_FALSE(Visible(Pm(), QStringLiteral("Status")));
  EXPECT_GT(g_bBatchProcessing.load(), 0) << "the main view paints no page meanwhile";
  Click(Pm(), QStringLiteral("btnRemoveFromList"));
  EXPECT_FALSE(Enabled(Pm(), QStringLiteral("closebtn")));
  EXPECT_EQ(Text(Pm(), QStringLiteral("Status")), QStringLiteral("正在批量删除，请稍候..."));
  startup_test::SaveScreenshot(Pm(), QStringLiteral("delete_running"), QStringLiteral("batch"));
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 10000));
  EXPECT_EQ(window.closed, 2) << "the batch delete closes with 2, so no done message follows";
  // The running count is written with blanks round the slash, unlike the "0/3" shown before the
  // start, so the two texts must be compared separately.
  EXPECT_EQ(Text(Pm(), QStringLiteral("MProgress")), QStringLiteral("3 / 3"));
  // Each pair holds the page's index and whether the trash was asked for; removing from the list
  // passes false.
  const std::vector<std::pair<int, bool>> expected = {{7, false}, {5, false}, {2, false}};
  EXPECT_EQ(list.Deleted(), expected);
  EXPECT_EQ(g_vecImageUnits.size(), 7u);
  EXPECT_TRUE(window.PagesChanged());
}

TEST_F(DeleteWindow, TheTrashButtonAsksForTheTrash) {
  ListOf(4, {0, 3});
  Open(window, QStringLiteral("批量删除"));
  Click(Pm(), QStringLiteral("btnRemoveToTrash"));
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 10000));
  const std::vector<std::pair<int, bool>> expected = {{3, true}, {0, true}};
  EXPECT_EQ(list.Deleted(), expected);
  EXPECT_TRUE(window.ToTrash());
}

TEST_F(DeleteWindow, ASinglePageDeleteOnlyAsks) {
  struct Case {
    const char* button;
    int result;
    bool toTrash;
  };
  // A result of 1 confirms and 2 cancels. ToTrash() reads true after a cancel as well, so the
  // result has to be looked at before the flag means anything.
  for (const Case& c : {Case{"btnRemoveToTrash", 1, true}, Case{"btnRemoveFromList", 1, false},
                        Case{"closebtn", 2, true}, Case{"btnCancel", 2, true}}) {
    // The list is rebuilt for each button, so the six records counted at the end do not depend on
    // the case before.
    ListOf(6, {});
    ObservedWindow<CBatchDelWindow> single(QStringLiteral("BatchDelDialog.xml"), &list, MakeHooks());
    // Handing over the page before opening is what turns the window into a mere question: the
    // button then closes it with a result and list sees no deletion. Nothing is ticked, so the
    // "0/1" below comes from this list of one.
    single.SetFileList({4});
    Open(single, QStringLiteral("删除"));
    EXPECT_EQ(Text(single.GetPaintManager(), QStringLiteral("MProgress")), QStringLiteral("0/1"));
    if (std::string(c.button) == "btnRemoveToTrash") {
      startup_test::SaveScreenshot(single.GetPaintManager(), QStringLiteral("delete_single"), QStringLiteral("batch"));
      // Right edges are compared in place of fixed pixel positions, so the check holds whatever
      // width the skin gives the bar.
      const auto right = [&](const char* name) {
        return single.GetPaintManager().FindControl(QString::fromLatin1(name))->GetPos().right;
      };
      EXPECT_EQ(right("MProgress"), right("MProgressCtrl")) << "the count stays under the bar's end without a status";
    }
    Click(single.GetPaintManager(), QString::fromLatin1(c.button));
    ASSERT_TRUE(WaitUntil([&] { return single.closed != -1; }, 2000)) << c.button;
    EXPECT_EQ(single.closed, c.result) << c.button;
    EXPECT_EQ(single.ToTrash(), c.toTrash) << c.button;
    EXPECT_TRUE(list.Deleted().empty()) << "the opener removes the page";
    EXPECT_EQ(g_vecImageUnits.size(), 6u);
  }
}

TEST_F(DeleteWindow, NothingTickedShowsTheRedStatusAndKeepsTheButtons) {
  ListOf(3, {});
  Open(window, QStringLiteral("批量删除"));
  Click(Pm(), QStringLiteral("btnRemoveToTrash"));
  EXPECT_EQ(Text(Pm(), QStringLiteral("Status")), QStringLiteral("请先在右侧列表中选取目标文件！"));
  EXPECT_TRUE(Visible(Pm(), QStringLiteral("Status")));
  // A start without a selection must not leave the window in its running state, where the close
  // button is disabled. The user can tick pages and press again.
  for (const char* name : {"btnRemoveToTrash", "btnRemoveFromList", "closebtn", "btnCancel"}) {
    EXPECT_TRUE(Enabled(Pm(), QString::fromLatin1(name))) << name;
  }
  // Still -1: the missing selection is reported in the window without closing it.
  EXPECT_EQ(window.closed, -1);
  startup_test::SaveScreenshot(Pm(), QStringLiteral("delete_idle"), QStringLiteral("batch"));
}

TEST_F(DeleteWindow, ASystemCloseStopsAfterThePageInHand) {
  // With 200 pages the run is meant to be still under way when the close arrives, after at least
  // three deletions.
  std::set<int> all;
  for (int i = 0; i < 200; ++i) all.insert(i);
  ListOf(200, all);
  Open(window, QStringLiteral("批量删除"));
  Click(Pm(), QStringLiteral("btnRemoveFromList"));
  ASSERT_TRUE(WaitUntil([&] { return list.Deleted().size() >= 3; }, 10000));
  // The close button is disabled during a run, so the stop is requested through the system close
  // of the window handle.
  SystemClose(window.GetHWND());
  ASSERT_TRUE(WaitUntil([&] { return window.closed != -1; }, 10000));
  EXPECT_EQ(window.closed, 2);
  // Read after the window has closed, when the number of deletions no longer grows.
  const std::size_t deleted = list.Deleted().size();
  EXPECT_LT(deleted, 200u);
  // The recorded deletions and the remaining records must add up to 200. A stop between the two
  // steps of one page would leave them apart.
  EXPECT_EQ(g_vecImageUnits.size(), 200u - deleted) << "each page deleted whole or not at all";
  EXPECT_TRUE(window.PagesChanged()) << "the opener reloads after a stop";
}

}  // namespace
}  // namespace batch_test
