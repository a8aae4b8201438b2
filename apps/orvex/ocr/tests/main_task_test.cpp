// The task record, its per-type tables and the task list under concurrent use.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ocr/main_task.h"

namespace {

// Checks the task record, the tables keyed by export type and the list that holds the records. The
// helper builds waiting tasks which the tests append and then look at through copies, since a
// record may move when the list grows. A task is known by its index for good: cancelling changes
// its status and removes nothing. Most cases use a list of their own, while the lock test works on
// the program-wide one. The last test runs eight threads on one list and then adds up what they
// left in it.
MainTask_INFO task_of(int nExportType, std::uint8_t bQuickOcr = 0) {
  MainTask_INFO task;
  task.nExportType = nExportType;
  task.bQuickOcr = bQuickOcr;
  task.nStatus = TaskStatus_Waiting;
  return task;
}

TEST(MainTaskRecord, NewRecordDefaultsAndCopiesEveryField) {
  const MainTask_INFO fresh;
  EXPECT_TRUE(fresh.vecLanguage.empty() && fresh.vecFilePath.empty() && fresh.vecFormulaRect.empty());
  EXPECT_TRUE(fresh.strSavePath.empty() && fresh.strSaveFile.empty() && fresh.strTaskName.empty());
  EXPECT_EQ(fresh.nOrder, 1);
  EXPECT_EQ(fresh.nExportType, ocr_type_PDF);
  EXPECT_EQ(fresh.nPageWidth, 0);
  EXPECT_EQ(fresh.nPageHeight, 0);
  EXPECT_EQ(fresh.bQuickOcr, 0);
  EXPECT_EQ(fresh.nFormulaIndex, 0);

  MainTask_INFO filled;
  filled.vecLanguage = {u"English", u"中文简体"};
  filled.vecFilePath = {u"/pages/1.jpg", u"/pages/2.jpg"};
  filled.strSavePath = u"/out/文档.docx";
  filled.strSaveFile = u"文档.docx";
  filled.strTaskName = u"Word1";
  filled.vecFormulaRect = {{1, 2, 3, 4}};
  filled.nFormulaIndex = 1;
  // The copy is taken before the original is changed, so a vector shared between the two would
  // show up below as an empty language list or a left edge of 9.
  MainTask_INFO copy = filled;
  filled.vecLanguage.clear();
  filled.vecFormulaRect[0].left = 9;
  EXPECT_EQ(copy.vecLanguage.size(), 2u);
  EXPECT_EQ(copy.vecFormulaRect[0].left, 1);
  EXPECT_EQ(copy.strSavePath, u"/out/文档.docx");
}

TEST(MainTaskRecord, FilterAndKindLabelByType) {
  struct Case {
    int type;
    std::uint8_t quick;
    // Only the start of the filter is compared. For types without a filter of their own this
    // covers the PDF and the first Word entry of the combined list, not what follows them.
    std::u16string filter_start;
    std::u16string label;
  };
  const std::u16string all = u"PDF(*.pdf)|*.pdf|Microsoft Word (*.docx)";
  const Case cases[] = {
      {ocr_type_RTF, 0, all, u""},
      {1, 0, all, u""},
      {ocr_type_PDF, 0, u"PDF(*.pdf)|*.pdf||", u"labOCR_PDF"},
      {ocr_type_XLS, 0, u"Microsoft Excel 97-2003 (*.xls)|*.xls||", u"labOCR_Excel"},
      {ocr_type_XLSX, 0, u"Microsoft Excel (*.xlsx)|*.xlsx||", u"labOCR_Excel"},
      {ocr_type_DOC, 0, u"Microsoft Word 97-2003 (*.doc)|*.doc||", u"labOCR_Word"},
      {ocr_type_DOCX, 0, u"Microsoft Word (*.docx)|*.docx||", u"labOCR_Word"},
      {ocr_type_TXT, 0, u"txt(*.txt)|*.txt||", u"labOCR_TXT"},
      {ocr_type_FORMULA, 0, all, u""},
      {ocr_type_PDFA, 0, u"PDF/A(*.pdf)|*.pdf||", u"labOCR_PDF"},
      {10, 0, all, u""},
      {-1, 0, all, u""},
      {ocr_type_TXT, 1, u"txt(*.txt)|*.txt||", u"labQuickOCR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(task_save_filter(c.type).substr(0, c.filter_start.size()), c.filter_start);
    // The quick flag alters the label only: a quick TXT task keeps the TXT filter but is labelled
    // labQuickOCR.
    EXPECT_EQ(task_kind_label(task_of(c.type, c.quick)), c.label);
  }
}

TEST(MainTaskListTest, TitleNumbersCountTheTypeAndQuickTasks) {
  struct Case {
    std::vector<std::pair<int, std::uint8_t>> tasks;
    std::vector<int> numbers;
  };
  // A quick task counts the records of its own type and the quick ones, itself included. The quick
  // PDF in the first row gets 3 after two plain PDFs, and the quick TXT in the second gets 2
  // because of the quick DOCX. The plain PDF there gets 1, as a quick task of another type does
  // not count for it.
  const Case cases[] = {
      {{{ocr_type_PDF, 0}, {ocr_type_PDF, 0}, {ocr_type_PDF, 1}}, {1, 2, 3}},
      {{{ocr_type_DOCX, 1}, {ocr_type_PDF, 0}, {ocr_type_TXT, 1}}, {1, 1, 2}},
      {{{ocr_type_TXT, 0}, {ocr_type_DOCX, 0}, {ocr_type_TXT, 0}}, {1, 1, 2}},
  };
  for (const Case& c : cases) {
    MainTaskListType list;
    std::vector<int> numbers;
    for (const auto& [type, quick] : c.tasks) numbers.push_back(list.title_number(list.append(task_of(type, quick))));
    EXPECT_EQ(numbers, c.numbers);
  }
  // An index without a record gives 0, which no real title uses, as numbers start at 1.
  EXPECT_EQ(MainTaskListType().title_number(0), 0);
}

TEST(MainTaskListTest, CancelledTaskKeepsItsIndexAndIndicesBeyondTheEndAreIgnored) {
  MainTaskListType list;
  for (int i = 0; i < 3; ++i) {
    MainTask_INFO task = task_of(ocr_type_PDF);
    task.strTaskName = u"PDF" + std::u16string(1, static_cast<char16_t>(u'1' + i));
    task.vecFilePath = {u"/p" + task.strTaskName};
    list.append(task);
  }
  EXPECT_TRUE(list.set_status(1, TaskStatus_Cancelled));
  // Index 3 shows that the cancelled record still holds its place; had it been removed, the new
  // task would have got 2.
  EXPECT_EQ(list.append(task_of(ocr_type_TXT)), 3u);
  MainTask_INFO copy;
  ASSERT_TRUE(list.copy_at(1, copy));
  EXPECT_EQ(copy.nStatus, TaskStatus_Cancelled);
  EXPECT_EQ(copy.strTaskName, u"PDF2");
  ASSERT_TRUE(list.copy_at(2, copy));
  EXPECT_EQ(copy.strTaskName, u"PDF3");
  // PDF1, PDF3 and the TXT task are waiting; the cancelled PDF2 is left out, and so is its input
  // file in the next check.
  EXPECT_EQ(list.count_pending(), 3u);
  EXPECT_FALSE(list.is_pending_input(u"/pPDF2"));
  EXPECT_TRUE(list.is_pending_input(u"/pPDF3"));

  // Index 4 equals the size and is the first one out of range. The failed call must leave the
  // caller's record alone, so it still holds PDF3.
  EXPECT_FALSE(list.copy_at(4, copy));
  EXPECT_EQ(copy.strTaskName, u"PDF3");
  EXPECT_FALSE(list.set_status(4, TaskStatus_Failed));
  bool ran = false;
  EXPECT_FALSE(list.with_task(99, [&ran](MainTask_INFO&) { ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_EQ(list.size(), 4u);
}

TEST(MainTaskListTest, ProgramWideLockIsTheListsAndReentrant) {
  // The list calls below run while this thread already holds the lock, so a lock that could not be
  // taken twice by one thread would hang here.
  win::LockGuard outer(MainTaskListLock);
  const std::size_t index = MainTaskList.append(task_of(ocr_type_PDF));
  MainTaskList.with_task(index, [](MainTask_INFO& task) { task.nStatus = TaskStatus_Processing; });
  // A task being processed still counts as pending. The equality also needs every other record in
  // the shared list to be pending.
  EXPECT_EQ(MainTaskList.count_pending(), MainTaskList.size());
  // The record stays in the shared list, so it is completed to keep it from counting as pending
  // later.
  MainTaskList.set_status(index, TaskStatus_Completed);
}

// Writers append while readers copy and step through records: appends move the records, so any
// reference kept past a step would read freed memory under the sanitizers.
TEST(MainTaskListTest, EightThreadsAppendAndReadWhileRecordsMove) {
  MainTaskListType list;
  constexpr int kThreads = 8;
  constexpr int kPerThread = 400;
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        MainTask_INFO task = task_of(ocr_type_DOCX);
        // Each record carries what is needed to check it: the thread in nPageWidth and the turn in
        // nPageHeight, from which name length and path count follow. Turn 57 gives a name of 8
        // characters and 1 path, so a half-written copy betrays itself.
        task.nPageWidth = t;
        task.nPageHeight = i;
        task.strTaskName = std::u16string(static_cast<std::size_t>(i % 50 + 1), u'x');
        task.vecFilePath.assign(static_cast<std::size_t>(i % 7), u"/pages/page.jpg");
        list.append(task);
        const std::size_t size = list.size();
        // The factor scatters the reads over the list: turn 3 of thread 2 with 10 records probes
        // 23759 % 10 = 9. The list only grows and already holds this thread's record, so the size
        // is not zero and the index stays valid.
        const std::size_t probe = (static_cast<std::size_t>(i) * 7919u + static_cast<std::size_t>(t)) % size;
        MainTask_INFO copy;
        if (!list.copy_at(probe, copy) ||
            copy.strTaskName.size() != static_cast<std::size_t>(copy.nPageHeight % 50 + 1) ||
            copy.vecFilePath.size() != static_cast<std::size_t>(copy.nPageHeight % 7)) {
          ++mismatches;
        }
        // The step is made on the record inside the list. Each turn makes one, so the final sum of
        // 3200 shows that none was lost.
        list.with_task(probe, [](MainTask_INFO& record) { record.nFormulaIndex += 1; });
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  ASSERT_EQ(list.size(), static_cast<std::size_t>(kThreads * kPerThread));
  // Threads interleave freely, but the records of one thread must appear in the order it appended
  // them, so each thread has its own next expected turn.
  std::vector<int> next(kThreads, 0);
  int steps = 0;
  for (std::size_t index = 0; index < list.size(); ++index) {
    MainTask_INFO copy;
    ASSERT_TRUE(list.copy_at(index, copy));
    EXPECT_EQ(copy.nPageHeight, next[static_cast<std::size_t>(copy.nPageWidth)]++);
    steps += copy.nFormulaIndex;
  }
  EXPECT_EQ(steps, kThreads * kPerThread);
}

}  // namespace
