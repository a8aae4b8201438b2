// CBatchDialog: the frame every batch tool shares. Skin, caption and close handling come from
// CPlainDialog; this adds the "%d / %d" progress, the red missing-selection text, one worker run
// as a long work item, completion by timer 1234 or by the worker's done message, stop on close,
// and the failure box.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "foundation/file_problems.h"
#include "foundation/page_record.h"
#include "foundation/plain_dialog.h"

class IBatchToolOwner;

// The choosers the tools ask; tests give their own.
struct BatchToolHooks {
  // 1 with a folder, 0 when none was chosen.
  std::function<int(std::u16string& folder)> chooseFolder;
  // A message; with cancel a question: 1 for OK and 2 for Cancel.
  std::function<int(const QString& text, bool cancel)> messageBox;
  // The colour dialog: true with a colour (0x00BBGGRR) chosen.
  std::function<bool(DWORD& colour)> chooseColour;
  // The picture chooser of the watermark editor: true with a file chosen.
  std::function<bool(std::u16string& path)> choosePicture;
};

// What a tool does with one page of a run.
enum class PageOutcome {
  kDone,     // rewritten: counts in the progress
  kCounted,  // counts in the progress, nothing was written
  kSkipped,  // passed over without progress: the user chose to leave it
  kFailed,   // left as it was and named in the failure box with its problem
};

// A page's outcome, with the problem of a failed one.
struct PageResult {
  PageResult(PageOutcome outcome) : outcome(outcome), problem(FileProblem::kNotProcessed) {}  // NOLINT
  // kNone is done; any other problem failed.
  PageResult(FileProblem problem)  // NOLINT
      : outcome(problem == FileProblem::kNone ? PageOutcome::kDone : PageOutcome::kFailed), problem(problem) {}

  PageOutcome outcome;
  FileProblem problem;
};

class CBatchDialog : public CPlainDialog {
 public:
  // Stops a running worker after its page in hand and waits for it with messages flowing.
  ~CBatchDialog() override;

  void Notify(dui::TNotifyUI& msg) override;
  void SetProgress(int done);
  // True when a run rewrote or removed any page, also when it was stopped.
  virtual bool PagesChanged() const;

 protected:
  enum class Completion {
    kTimer,
    kWorkerMessage
  };

  // successResult: the code the dialog closes with after a whole run (2 for the delete).
  CBatchDialog(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks, Completion completion,
               int successResult = 1, QString skinFolder = QStringLiteral("skin/Language_Other/"));

  virtual void OnWindowInit() {}
  virtual void OnClick(const QString& name) = 0;
  // Every notification but "windowinit" and "click".
  virtual void OnOtherNotify(dui::TNotifyUI&) {}
  // 1: the inputs work and the progress is hidden; 0: running.
  virtual void EnableInput(bool enabled) = 0;

  LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

  // total, the bar's maximum and progress 0, then work on a long work item.
  void StartRun(int total, std::function<void(BatchRun&)> work);
  // StartRun walking the pages in order: each page unless a stop was asked; the progress counts
  // the pages done.
  void StartPageRun(std::vector<IMG_INDEX_PATH> pages, std::function<PageResult(const IMG_INDEX_PATH&)> perPage);
  // StartPageRun over the ticked JPEG pages with the inputs disabled; false, with the red
  // missing-selection text, when none is ticked.
  bool StartTickedPageRun(std::function<PageResult(const IMG_INDEX_PATH&)> perPage);
  bool IsRunActive() const;
  // The timer that polls the worker's end (kTimerBatchFinished unless set before a run).
  void SetFinishTimer(UINT_PTR timer) { m_finishTimer = timer; }

  // The destination folder, chosen with the main window's keyboard hook removed; false (after
  // closing with 2) when none was chosen.
  bool ChooseDestinationFolder(std::u16string& folder);
  // The red "请先在右侧列表中选取目标文件！" in "Status".
  void ShowMissingSelection();
  // The colour dialog starting at initial (0x00BBGGRR), with the main window's keyboard hook
  // removed while it is open: true with a colour chosen.
  bool ChooseColourFromDialog(DWORD initial, DWORD& colour);
  // Removes the main window's keyboard hook while a system dialog is open, or puts it back.
  void SetMainKeyboardHook(bool installed);
  void ShowStatus(const QString& text, DWORD color);
  void SetControlEnabled(const char16_t* name, bool enabled);
  void SetControlShown(const char16_t* name, bool shown);

  // total, the bar's maximum and progress 0.
  void PrepareProgress(int total);
  // The failure box, when any page failed.
  void ShowFailureBox(const std::vector<PageFailure>& failures);

  IBatchToolOwner* Owner() const { return m_pOwner; }
  BatchToolHooks& Hooks() { return m_hooks; }
  int Total() const { return m_nTotal; }

 private:
  void Complete();

  IBatchToolOwner* m_pOwner;
  BatchToolHooks m_hooks;
  const Completion m_completion;
  const int m_nSuccessResult;
  std::shared_ptr<BatchRun> m_run;
  int m_nTotal = 0;
  UINT_PTR m_finishTimer;
  bool m_bCloseRequested = false;
  bool m_bCompleted = false;
};

// "以下文件处理失败：" and at most ten of the files, one a line: the name and why it failed.
QString FailureListText(const std::vector<PageFailure>& failures);
