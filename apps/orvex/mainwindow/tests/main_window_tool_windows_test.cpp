// Printing, export and batch tools on the real window with a recording stand-in for their
// windows: the checks before them, the results and what follows.
#include <dui/basic_controls.h>
#include <page_list.h>

#include <algorithm>

#include "main_window_fixture.h"
#include "ocr/main_task.h"

namespace main_window_test {
namespace {

// Sends the click as a notice through the paint manager, without any mouse message. The ASSERT
// leaves only this helper, so after an unknown name the test itself carries on with its next line.
void Click(TestMainWindow& window, const char16_t* name) {
  dui::CControlUI* control = window.GetPaintManager().FindControl(QString::fromUtf16(name));
  ASSERT_NE(control, nullptr) << QString::fromUtf16(name).toStdString();
  window.GetPaintManager().SendNotify(control, QStringLiteral("click"));
}

TEST_F(MainWindowTest, TiffAndRenameResultsByTable) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 200, 100)});
  window.OnSelectAllClick();
  // One row is a button, the result its window is made to return, and the one message expected,
  // null meaning silence. Rows of one button differ in the result alone: for batch_rename, {1,
  // false, 0} gives the failure text and {1, false, 2} the completion text.
  struct Case {
    const char16_t* button;
    ToolWindowResult result;
    const char* message;
  } cases[] = {
      {u"batch_TIFF", {1, true, 0}, "TIFF最大支持4GB,如需要加入更多图片，请选择其他格式再试！"},
      {u"batch_TIFF", {3, false, 0}, "已完成！"},
      {u"batch_TIFF", {2, false, 0}, nullptr},
      {u"batch_rename", {1, false, 0}, "重命名失败！请检查命名规则再重试！"},
      {u"batch_rename", {1, false, 2}, "批量重命名已完成"},
      {u"batch_rename", {2, false, 0}, nullptr},
      {u"batch_PNG", {2, false, 0}, nullptr},
      {u"pdf_quick", {1, false, 0}, "已完成！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.button).toStdString());
    // Prompts pile up in the recorder, so the last row's message is cleared before the next click.
    prompts_.questions.clear();
    tools_.result = c.result;
    Click(window, c.button);
    ASSERT_FALSE(tools_.skins.empty());
    if (c.message) {
      // Comparing the whole list demands exactly one prompt, not merely this one among others.
      EXPECT_EQ(prompts_.questions, std::vector<QString>{QString::fromUtf8(c.message)});
    } else {
      EXPECT_TRUE(prompts_.questions.empty());
    }
  }
  // The window records are not cleared between rows, so the front belongs to the first row and the
  // back to the last.
  EXPECT_EQ(tools_.titles.front(), QStringLiteral("生成TIFF"));
  EXPECT_EQ(tools_.skins.back(), QStringLiteral("QuickPDFDialog.xml"));
}

TEST_F(MainWindowTest, NoCheckedPageStopsABatchToolBeforeItsWindow) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 200, 100)});
  // The page stays in the list and only loses its check, so the refusal comes from the check and
  // not from an empty list.
  window.OnSelectNoneClick();
  Click(window, u"batch_watermark");
  EXPECT_TRUE(tools_.skins.empty());
  EXPECT_EQ(prompts_.questions.size(), 1u);
}

TEST_F(MainWindowTest, ColourKindAfterBatchToolsOnAPageWithoutItsBase) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 200, 100)});
  window.OnSelectAllClick();
  // Both base paths point at files that do not exist, and the page's own mode, 3, differs from
  // every kind expected below.
  g_vecImageUnits.edit(0, [](ImageUnitCells& page) {
    page.colorMode = 3;
    page.basePath = u"/nonexistent/base.jpg";
    page.importBasePath = u"/nonexistent/import.jpg";
  });
  // The kind is what the window must show afterwards: -1 for erasing handwriting, 0 for the other
  // three.
  struct Case {
    const char16_t* button;
    int kind;
  } cases[] = {{u"batch_FillHole", 0}, {u"batch_EraseHandwritten", -1}, {u"batch_HueContrast", 0}, {u"batch_modal", 0}};
  for (const Case& c : cases) {
    // Set back to 5 before each click; otherwise the 0 left by one tool could satisfy the check of
    // the next.
    window.SetAppliedColourKind(5);
    tools_.result.result = 2;  // the refresh follows whatever the result
    Click(window, c.button);
    EXPECT_EQ(window.GetShownColorMode(), c.kind) << QString::fromUtf16(c.button).toStdString();
  }
  EXPECT_EQ(tools_.titles, (std::vector<QString>{QStringLiteral("孔洞填充"), QStringLiteral("手写擦除"),
                                                 QStringLiteral("色相/对比度"), QStringLiteral("批量转换模式")}));
}

TEST_F(MainWindowTest, RecognitionButtonsAskTheOptionsDialogAndOnlySomeStopTheVideo) {
  TestMainWindow& window = Open();
  // Without pages nothing is asked.
  window.StartExportTasks(QStringLiteral("x"), {2, 9}, 0);
  EXPECT_TRUE(window.GetExportKinds().empty());

  ImportAndWait({Jpeg("a.jpg", 200, 100)});
  window.OnSelectAllClick();
  // Set once for both clicks that follow: pdf_double leaves the stop count at 0, and batch_ocr
  // raises it to 1.
  window.SetPlayState(1);
  Click(window, u"pdf_double");
  EXPECT_EQ(video_.stops, 0);
  EXPECT_EQ(window.GetExportKinds(), (std::vector<int>{2, 9}));
  Click(window, u"batch_ocr");
  EXPECT_EQ(video_.stops, 1);
  EXPECT_EQ(window.GetExportKinds(), (std::vector<int>{5, 6}));
  Click(window, u"QuickOcr");
  EXPECT_EQ(window.GetExportKinds(), (std::vector<int>{2, 9, 3, 4, 5, 6, 7}));
  // One entry for each dialog, in click order; only QuickOcr asks as a quick request. The kinds on
  // the next line are those of the last dialog alone.
  EXPECT_EQ(tasks_.prompt_quick, (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(tasks_.prompt_kinds, (std::vector<int>{2, 9, 3, 4, 5, 6, 7}));
}

TEST_F(MainWindowTest, AConfirmedOcrRequestQueuesTheCheckedPagesOrTheShownPage) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 200, 100), Jpeg("b.jpg", 200, 100), Jpeg("c.jpg", 200, 100)});
  window.OnSelectAllClick();
  Click(window, u"batch_ocr");
  // The click hands the dialog this callback, and calling it below plays the user's confirmation,
  // so it must be set.
  ASSERT_TRUE(tasks_.ocr_start);
  // A nonzero order in the shared template gives meaning to the quick task's expected order of 0
  // further down.
  MainTaskTemplate.nOrder = 1;

  // Page width, page height, quick flag and ordered flag, as the checks on the queued tasks show.
  tasks_.ocr_start(595, 842, 0, 0);
  ASSERT_EQ(tasks_.tasks.size(), 1u);
  EXPECT_EQ(tasks_.tasks[0].vecFilePath, window.GetPageFiles());
  EXPECT_EQ(tasks_.tasks[0].nPageWidth, 595);
  EXPECT_EQ(tasks_.tasks[0].nPageHeight, 842);
  EXPECT_EQ(tasks_.tasks[0].bQuickOcr, 0);
  EXPECT_TRUE(tasks_.ordered.empty());

  // Ordered: the page-order window's order, or the list's when it is closed.
  tasks_.ocr_start(595, 842, 0, 1);
  // The recorded order window answers with the pages reversed, so its order cannot be mistaken for
  // the list's.
  std::vector<std::u16string> reversed = window.GetPageFiles();
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(tasks_.tasks.back().vecFilePath, reversed);
  tasks_.confirm_order = false;
  tasks_.ocr_start(595, 842, 0, 1);
  EXPECT_EQ(tasks_.tasks.back().vecFilePath, window.GetPageFiles());
  // The closed order window counts as well: both ordered requests asked it.
  EXPECT_EQ(tasks_.ordered.size(), 2u);

  // Quick: the one page the view shows, unordered.
  tasks_.ocr_start(0, 0, 1, 1);
  // One unordered task, two ordered ones and this quick one. Although the request passed 1 as its
  // ordered flag, the order window's count below stays at 2.
  ASSERT_EQ(tasks_.tasks.size(), 4u);
  EXPECT_EQ(tasks_.tasks.back().vecFilePath,
            std::vector<std::u16string>{window.GetPageFiles()[static_cast<std::size_t>(window.GetCurrentPage())]});
  EXPECT_EQ(tasks_.tasks.back().bQuickOcr, 1);
  EXPECT_EQ(tasks_.tasks.back().nOrder, 0);
  EXPECT_EQ(tasks_.ordered.size(), 2u);

  // Nothing checked and no current page: nothing is queued.
  window.OnSelectNoneClick();
  window.ClearPageView();
  tasks_.ocr_start(0, 0, 0, 0);
  EXPECT_EQ(tasks_.tasks.size(), 4u);

  CloseWindow();
  // Closing the window destroys the task side exactly once.
  EXPECT_EQ(tasks_.destroyed, 1);
}

TEST_F(MainWindowTest, PrintingTheShownPage) {
  TestMainWindow& window = Open();
  // With no page loaded the click must open nothing. The exact list compared after the second
  // click confirms that the first added no window.
  Click(window, u"Printer");
  EXPECT_TRUE(tools_.skins.empty());
  ImportAndWait({Jpeg("a.jpg", 200, 100)});
  Click(window, u"Printer");
  EXPECT_EQ(tools_.skins, std::vector<QString>{QStringLiteral("PrintDialog.xml")});
  EXPECT_EQ(tools_.last_files, window.GetPageFiles());
  EXPECT_EQ(prompts_.questions, std::vector<QString>{QStringLiteral("文件打印结束！")});
}

}  // namespace
}  // namespace main_window_test
