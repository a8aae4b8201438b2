// The task window's clicks: hiding, cancelling the current or every task, deleting a task and
// opening a finished task's file.
#include <dui/basic_controls.h>
#include <win/messages.h>

#include <filesystem>

#include "foundation/logger.h"
#include "foundation/program_messages.h"
#include "ocr/main_task_window.h"

namespace {

// Clicks change the task's status in MainTaskList first, then its item, and reach the worker
// through the shared OcrCancelFlag and OcrStage. A waiting task needs no signal, since the worker
// takes only records that still say waiting. Cancelled and deleted records stay in the list, which
// keeps the indexes held by items and delete buttons valid. Opening a file goes the other way,
// from the link's name back to the record with that save path.
constexpr const char* kNotify = "CMainTaskWindow::Notify";

}  // namespace

// The window does not hide itself; it posts its handle to the main window and leaves the rest to
// it.
void CMainTaskWindow::OnHide() {
  if (dui::CControlUI* warning = m_pm.FindControl(QStringLiteral("labWarnning"))) warning->SetVisible(false);
  win::post_message(m_hMainWindow, kMsgFlyTaskWindow, reinterpret_cast<WPARAM>(GetHWND()), 0);
}

void CMainTaskWindow::OnCancelCurrent() {
  g_logger.LogInfo("[%s--%d]click CancelCurrentBtn to cancel the task", kNotify, __LINE__);
  int running = -1;
  for (std::size_t index = 0, count = MainTaskList.size(); index < count && running < 0; ++index) {
    MainTask_INFO task;
    if (MainTaskList.copy_at(index, task) && task.nStatus == TaskStatus_Processing) running = static_cast<int>(index);
  }
  if (running < 0) return;
  // The status must be set before the cancel flag. When the aborted recognition returns false,
  // RunOcr rereads the status and marks the task failed unless it already says cancelled.
  MainTaskList.set_status(static_cast<std::size_t>(running), TaskStatus_Cancelled);
  ShowCancelledLook(running, true);
  OcrCancelFlag = 1;
  OcrStage = 7;
}

void CMainTaskWindow::OnCancelAll() {
  g_logger.LogInfo("[%s--%d]click CancelAllBtn to cancel all task", kNotify, __LINE__);
  for (std::size_t index = 0, count = MainTaskList.size(); index < count; ++index) {
    bool cancelled = false;
    // Test and change share one locked step, so the worker cannot take a waiting task between
    // them. The item is updated after the lock is released.
    MainTaskList.with_task(index, [&](MainTask_INFO& task) {
      if (task.nStatus != TaskStatus_Processing && task.nStatus != TaskStatus_Waiting) return;
      task.nStatus = TaskStatus_Cancelled;
      cancelled = true;
    });
    if (cancelled) ShowCancelledLook(static_cast<int>(index), false);
  }
  // Raised even if nothing is running; RunOcr clears it when it takes the next task, so it does
  // not spill over to later work.
  OcrCancelFlag = 1;
  OcrStage = 7;
  if (m_pCancelAll) m_pCancelAll->SetEnabled(false);
}

void CMainTaskWindow::OnDeleteTask(dui::CControlUI* button) {
  bool ok = false;
  const int index = button->GetUserData().toInt(&ok);
  // This copy keeps the status from before the deletion, which the last test needs to tell a
  // running task from a waiting one.
  MainTask_INFO task;
  // A negative number turns into a huge index in the cast, and copy_at rejects it like one beyond
  // the end.
  if (!ok || !MainTaskList.copy_at(static_cast<std::size_t>(index), task)) return;
  g_logger.LogInfo("[%s--%d]click btnDelete to delete the task:%s", kNotify, __LINE__,
                   QString::fromStdU16String(task.strTaskName).toUtf8().constData());
  MainTaskList.set_status(static_cast<std::size_t>(index), TaskStatus_Cancelled);
  ShowCancelledLook(index, true);
  OcrStage = 7;
  // Counted after the status change, so the deleted task is not included; the number is used only
  // for the log.
  std::size_t waiting = 0;
  for (std::size_t at = 0, count = MainTaskList.size(); at < count; ++at) {
    MainTask_INFO other;
    if (MainTaskList.copy_at(at, other) && other.nStatus == TaskStatus_Waiting) ++waiting;
  }
  g_logger.LogInfo("[%s--%d]waiting task count = %d", kNotify, __LINE__, static_cast<int>(waiting));
  // Only the running task's own recognition is aborted; a waiting task is simply never taken.
  if (task.nStatus == TaskStatus_Processing && index == m_nCurTaskIndex) OcrCancelFlag = 1;
}

void CMainTaskWindow::OnLinkClicked(dui::CControlUI* control) {
  // A finished task's link carries its own save path as its name, so equal file names in two
  // folders each open their own file.
  const std::u16string name = control->GetName().toStdU16String();
  if (name.empty()) return;
  for (std::size_t index = 0, count = MainTaskList.size(); index < count; ++index) {
    MainTask_INFO task;
    if (!MainTaskList.copy_at(index, task) || task.strSavePath != name) continue;
    std::error_code missing;
    if (!std::filesystem::is_regular_file(std::filesystem::path(task.strSavePath), missing) ||
        !m_prompts.open_file(task.strSavePath)) {
      g_logger.LogError("[%s--%d]ShellExecute For Open PDF, nRet = %d, strSavePath = %s, strSaveFile = %s", kNotify,
                        __LINE__, 0, QString::fromStdU16String(task.strSavePath).toUtf8().constData(),
                        QString::fromStdU16String(task.strSaveFile).toUtf8().constData());
    }
    // The first match ends the search even if opening failed, as another task with the same path
    // would name the same file.
    return;
  }
}
