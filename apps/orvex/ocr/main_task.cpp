// The program-wide task list, template and OCR state, and the per-type tables of a task.
#include "main_task.h"

#include <algorithm>

// Holds the program's shared OCR task list with the state around it, and maps a task's export type
// to its save filter and label. The list methods shown in full take the list's lock for their
// whole run and hand out copies, counts or indexes, not references into the list. An index from
// append is the key for the later calls.
const std::u16string kOcrTaskStatusTexts[4] = {u"正在处理", u"等待处理", u"已完成", u"已取消"};

MainTaskListType MainTaskList;
// Another name for the list's own lock, not a second one. It must stay below MainTaskList, which
// has to be constructed first.
win::Lock& MainTaskListLock = MainTaskList.lock();
MainTask_INFO MainTaskTemplate;
std::atomic<int> OcrStage{0};
std::atomic<int> OcrCancelFlag{0};
std::atomic<int> FormulaFailureFlag{0};
std::mutex OcrWorkerLock;

const std::u16string& task_save_filter(int nExportType) {
  static const std::u16string all_types =
      u"PDF(*.pdf)|*.pdf|Microsoft Word (*.docx)|*.docx|Microsoft Word 97-2003 (*.doc)|*.doc|"
      u"Microsoft Excel (*.xlsx)|*.xlsx|Microsoft Excel 97-2003 (*.xls)|*.xls|txt(*.txt)|*.txt||";
  static const std::u16string by_type[] = {
      u"",
      u"",
      u"PDF(*.pdf)|*.pdf||",
      u"Microsoft Excel 97-2003 (*.xls)|*.xls||",
      u"Microsoft Excel (*.xlsx)|*.xlsx||",
      u"Microsoft Word 97-2003 (*.doc)|*.doc||",
      u"Microsoft Word (*.docx)|*.docx||",
      u"txt(*.txt)|*.txt||",
      u"",
      u"PDF/A(*.pdf)|*.pdf||",
  };
  // The range test has to precede the lookup. Type 4 gives the xlsx filter, while -1, 10 and the
  // empty entries such as 8 give the full list. The returned reference stays valid because both
  // tables are static.
  if (nExportType < 0 || nExportType >= static_cast<int>(std::size(by_type)) || by_type[nExportType].empty()) {
    return all_types;
  }
  return by_type[nExportType];
}

std::u16string task_kind_label(const MainTask_INFO& task) {
  // Tested first, so a quick task gets this label whatever its export type. A type without a case
  // gives an empty label.
  if (task.bQuickOcr) return u"labQuickOCR";
  switch (task.nExportType) {
    case ocr_type_PDF:
    case ocr_type_PDFA: return u"labOCR_PDF";
    case ocr_type_XLS:
    case ocr_type_XLSX: return u"labOCR_Excel";
    case ocr_type_DOC:
    case ocr_type_DOCX: return u"labOCR_Word";
    case ocr_type_TXT: return u"labOCR_TXT";
    default: return {};
  }
}

std::size_t MainTaskListType::append(const MainTask_INFO& task) {
  win::LockGuard guard(lock_);
  tasks_.push_back(task);
  // Taken under the same lock as the push, so another thread's append cannot shift the result.
  return tasks_.size() - 1;
}

std::size_t MainTaskListType::size() const {
  win::LockGuard guard(lock_);
  return tasks_.size();
}

// The caller gets its own copy to read without the lock; changing it does not alter the list. On a
// bad index out is left untouched.
bool MainTaskListType::copy_at(std::size_t index, MainTask_INFO& out) const {
  win::LockGuard guard(lock_);
  if (index >= tasks_.size()) return false;
  out = tasks_[index];
  return true;
}

bool MainTaskListType::set_status(std::size_t index, int nStatus) {
  return with_task(index, [nStatus](MainTask_INFO& task) { task.nStatus = nStatus; });
}

static bool is_pending(const MainTask_INFO& task) {
  return task.nStatus == TaskStatus_Processing || task.nStatus == TaskStatus_Waiting;
}

std::size_t MainTaskListType::count_pending() const {
  win::LockGuard guard(lock_);
  return static_cast<std::size_t>(std::count_if(tasks_.begin(), tasks_.end(), is_pending));
}

bool MainTaskListType::is_pending_input(const std::u16string& path) const {
  win::LockGuard guard(lock_);
  // Paths are compared character by character, so another spelling of the same file does not
  // match. Finished and cancelled tasks do not count.
  return std::any_of(tasks_.begin(), tasks_.end(), [&path](const MainTask_INFO& task) {
    return is_pending(task) &&
           std::find(task.vecFilePath.begin(), task.vecFilePath.end(), path) != task.vecFilePath.end();
  });
}

// Numbers a task among its like, counting from the start of the list up to and including itself:
// for export types 2, 6, 2 without quick tasks, index 2 gives 2. Valid indexes give at least 1, so
// 0 means out of range. Two quick tasks count as alike even when their types differ.
int MainTaskListType::title_number(std::size_t index) const {
  win::LockGuard guard(lock_);
  if (index >= tasks_.size()) return 0;
  const MainTask_INFO& titled = tasks_[index];
  return static_cast<int>(std::count_if(
      tasks_.begin(), tasks_.begin() + static_cast<std::ptrdiff_t>(index) + 1, [&titled](const MainTask_INFO& task) {
        return task.nExportType == titled.nExportType || (titled.bQuickOcr && task.bQuickOcr);
      }));
}
