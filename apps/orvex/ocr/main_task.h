// The background task record, the program-wide task list and template, and the shared OCR state.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "win/lock.h"
#include "win/types.h"

enum TaskStatus : int {
  TaskStatus_Processing = 0,
  TaskStatus_Waiting = 1,
  TaskStatus_Completed = 2,
  TaskStatus_Cancelled = 3,
  TaskStatus_Failed = 5,
  TaskStatus_PartlyFailed = 6,
};

enum OCR_Export_Type : int {
  ocr_type_RTF = 0,
  ocr_type_PDF = 2,
  ocr_type_XLS = 3,
  ocr_type_XLSX = 4,
  ocr_type_DOC = 5,
  ocr_type_DOCX = 6,
  ocr_type_TXT = 7,
  ocr_type_FORMULA = 8,
  ocr_type_PDFA = 9,
};

// nStatus, bAutoResolution and nPdfQuality are left to whoever fills the record; they start at 0
// so a record never carries an indeterminate value.
struct MainTask_INFO {
  std::vector<std::u16string> vecLanguage;
  std::vector<std::u16string> vecFilePath;
  std::u16string strSavePath;
  int nStatus = 0;
  std::u16string strSaveFile;
  std::u16string strTaskName;
  int nOrder = 1;
  int nExportType = ocr_type_PDF;
  int nPageWidth = 0;
  int nPageHeight = 0;
  int bAutoResolution = 0;
  int nPdfQuality = 0;
  std::uint8_t bQuickOcr = 0;
  std::vector<RECT> vecFormulaRect;
  int nFormulaIndex = 0;
};

// Status texts of OCR items for statuses 0 to 3.
extern const std::u16string kOcrTaskStatusTexts[4];

// Save-dialog filter of an export type; types no row names get the all-types filter.
const std::u16string& task_save_filter(int nExportType);

// Name of the task window's hidden label heading a title: `labQuickOCR` for quick tasks whatever
// the type, else the type's kind label; empty for types without one.
std::u16string task_kind_label(const MainTask_INFO& task);

// The program-wide task list. Appending may move records, so every access runs under the lock,
// by index, for one short step; callers get copies and never keep a reference past the step.
class MainTaskListType {
 public:
  // Appends a copy and returns its index (the old size).
  std::size_t append(const MainTask_INFO& task);
  std::size_t size() const;
  // A copy of the record, or false when the index is at or beyond the end.
  bool copy_at(std::size_t index, MainTask_INFO& out) const;
  // Runs step(record) under the lock; false, without running it, for an index beyond the end.
  template <typename Step>
  bool with_task(std::size_t index, Step&& step) {
    win::LockGuard guard(lock_);
    if (index >= tasks_.size()) return false;
    std::forward<Step>(step)(tasks_[index]);
    return true;
  }
  bool set_status(std::size_t index, int nStatus);
  // Count of tasks whose status is processing or waiting.
  std::size_t count_pending() const;
  // Whether path is an input of a processing or waiting task.
  bool is_pending_input(const std::u16string& path) const;
  // Number in the title of the task at index: the tasks up to it (itself included) of its export
  // type, plus, for a quick task, every other quick task among them.
  int title_number(std::size_t index) const;

  win::Lock& lock() const { return lock_; }

 private:
  mutable win::Lock lock_;
  std::vector<MainTask_INFO> tasks_;
};

extern MainTaskListType MainTaskList;
// Re-entrant for the thread that holds it; the same lock the list takes for its own steps.
extern win::Lock& MainTaskListLock;
extern MainTask_INFO MainTaskTemplate;
extern std::atomic<int> OcrStage;
extern std::atomic<int> OcrCancelFlag;
extern std::atomic<int> FormulaFailureFlag;
// Held by the OCR worker for its whole life so that at most one runs.
extern std::mutex OcrWorkerLock;
