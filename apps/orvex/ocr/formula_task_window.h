// The formula task window: adds a formula task when constructed and lists every formula task of
// MainTaskList with its state, progress, document link and cancel button, following the formula
// worker's task messages.
#pragma once

#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/plain_dialog.h"
#include "ocr/main_task.h"

namespace dui {
class CButtonUI;
class CControlUI;
class CLabelUI;
class CListUI;
}  // namespace dui

class CFormulaTaskWindow : public CPlainDialog {
 public:
  // Adds the task for the regions of the image, made into the document at documentPath.
  CFormulaTaskWindow(const std::u16string& imagePath, const std::u16string& documentPath, std::vector<RECT> regions);

  // Appends a waiting formula task to MainTaskList and tells the main window (1431).
  static void AddFormulaTask(const std::u16string& imagePath, const std::u16string& documentPath,
                             std::vector<RECT> regions);

 protected:
  LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  void Notify(dui::TNotifyUI& msg) override;
  QString GetWindowClassName() const override;

 private:
  // The controls of one task's list item.
  struct TaskItem {
    dui::CControlUI* root = nullptr;
    dui::CLabelUI* labTaskName = nullptr;
    dui::CLabelUI* labProcessStatus = nullptr;
    dui::CLabelUI* labTaskProgram = nullptr;
    dui::CButtonUI* btnFileLine = nullptr;
    dui::CButtonUI* btnCancel = nullptr;
  };

  void InitWindow();
  bool CreateTaskItem(std::size_t index);
  void OnTaskNotify(int code, std::size_t index);
  void UpdateCancelAllButton();
  // The state of a partly failed or failed task: the warning, network or recognition.
  void ShowWarning();
  void ShowProgress(TaskItem& item, const MainTask_INFO& task);
  void ShowLink(TaskItem& item, const MainTask_INFO& task);
  void ShowFinished(TaskItem& item, const MainTask_INFO& task);
  // The link at the last region, else the progress and the warning.
  void ShowPartlyFailed(TaskItem& item, const MainTask_INFO& task);
  void OnMoveToMainTask();
  QString HiddenText(const char16_t* labelName);

  std::map<std::size_t, TaskItem> m_items;
  dui::CListUI* lstTask = nullptr;
  dui::CButtonUI* CancelCurrentBtn = nullptr;
  dui::CButtonUI* CancelAllBtn = nullptr;
  dui::CButtonUI* closebtn = nullptr;
  dui::CButtonUI* btnMoveToMainTask = nullptr;
};

// The window's handle while ShowFormulaTaskWindow runs it (the main window's slide target of
// 1429), else null.
extern HWND FormulaTaskWindowHandle;

// What the main window opens on formula recognition: adds the task and runs the window modally
// over owner, centred, until the main window closes it.
void ShowFormulaTaskWindow(HWND owner, const std::u16string& imagePath, const std::u16string& documentPath,
                           std::vector<RECT> regions);

// The document of the next formula task: a new tick-count folder in the user temp folder, named
// by the translated "公式识别" and the number of formula tasks so far, ".docx".
std::u16string NextFormulaDocumentPath();
