// The background task window: an item per task of MainTaskList, newest on top, and the OCR
// worker that takes the waiting OCR tasks one at a time.
#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include <win/event.h>

#include "foundation/plain_dialog.h"
#include "ocr/main_task.h"
#include "ocr/ocr_engine.h"

namespace dui {
class CButtonUI;
class CContainerUI;
class CControlUI;
class CLabelUI;
class CProgressUI;
}  // namespace dui

// What the task window asks of the user and the desktop; tests answer without dialogs.
struct TaskWindowPrompts {
  // SelectFileToSave: 0 when a usable path was chosen.
  std::function<int(std::u16string& path, const std::u16string& filter, HWND owner)> choose_save_file;
  // The overwrite question: 1 for OK.
  std::function<int(HWND owner, const QString& text)> ask;
  // A message dialog; called on the UI thread, the worker waits for it.
  std::function<void(HWND owner, const QString& text)> tell;
  // Opens an output file with the desktop's application; false when it could not be started.
  std::function<bool(const std::u16string& path)> open_file;
};

// The program's message boxes, save dialog and platform/shell.
TaskWindowPrompts ProgramTaskWindowPrompts();

class CMainTaskWindow : public CPlainDialog {
 public:
  CMainTaskWindow(QString skinFile, HWND mainWindow, TaskWindowPrompts prompts = ProgramTaskWindowPrompts());
  // Stops the worker: the running recognition is cancelled and messages flow while it ends.
  ~CMainTaskWindow() override;

  // Asks for the output file and queues the task; false when no file was chosen.
  bool AddOcrTask(MainTask_INFO task);

  int CurrentTaskIndex() const { return m_nCurTaskIndex; }
  // Whether the worker thread runs its loop.
  bool IsWorkerRunning() const { return m_bRunning != 0; }

 protected:
  LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  void Notify(dui::TNotifyUI& msg) override;
  QString GetWindowClassName() const override;

 private:
  // The controls of one task's list item.
  struct TaskItem {
    dui::CLabelUI* status = nullptr;
    dui::CLabelUI* title = nullptr;
    dui::CLabelUI* inputs = nullptr;
    dui::CProgressUI* progress = nullptr;
    dui::CControlUI* animation = nullptr;
    dui::CLabelUI* detail = nullptr;
    dui::CButtonUI* link = nullptr;
    dui::CButtonUI* remove = nullptr;
  };

  // Items and their looks (main_task_window_items.cpp).
  bool BuildItem(int nTaskIndex, const QString& itemSkin);
  TaskItem* ItemOf(int nTaskIndex);
  void ShowWaitingLook(int nTaskIndex, const MainTask_INFO& task);
  void ShowProcessingLook(int nTaskIndex);
  void ShowCancelledLook(int nTaskIndex, bool hideDelete);
  void ShowCompletedLook(int nTaskIndex);
  void ShowFailedLook(int nTaskIndex);
  void RefreshFormulaItem(int nTaskIndex);
  void ShowOnly(TaskItem& item, dui::CControlUI* control);
  QString HiddenText(const char16_t* labelName);
  void SetCancelButtonsEnabled(bool enabled);
  void ShowFormulaWarning();

  // Progress messages of the engine wrapper (main_task_window_messages.cpp).
  void OnPageCounts(WPARAM done, LPARAM total);
  void OnProgressText(WPARAM count, const char16_t* text);
  void OnSynthesis();

  // Clicks (main_task_window_controls.cpp).
  void OnHide();
  void OnCancelCurrent();
  void OnCancelAll();
  void OnDeleteTask(dui::CControlUI* button);
  void OnLinkClicked(dui::CControlUI* control);

  // The worker (main_task_window_worker.cpp).
  void StartWorker();
  void StopWorker();
  void RunOcr();
  int TakeNextTask();
  bool HasWaitingOcrTask() const;
  void FailTask(int nTaskIndex);
  void RunOnUi(const std::function<void()>& work);

  HWND m_hMainWindow;
  TaskWindowPrompts m_prompts;
  dui::CContainerUI* m_pTileLayout = nullptr;
  dui::CButtonUI* m_pCancelCurrent = nullptr;
  dui::CButtonUI* m_pCancelAll = nullptr;
  std::map<int, TaskItem> m_items;
  int m_nNameCounter = 1;
  HalvetOCR m_ocr;
  std::atomic<int> m_nCurTaskIndex{-1};
  // Set once the engine of the current task is initialised: only then does the end stage
  // complete it.
  std::atomic<bool> m_bEngineReady{false};
  std::thread m_worker;
  std::atomic<int> m_bRunning{0};
  std::atomic<bool> m_bWorkerEnded{true};
  win::Event m_stopEvent{win::Event::Reset::manual};
  // Set when a task is queued so an idle worker takes it at once.
  win::Event m_taskAddedEvent{win::Event::Reset::automatic};
};
