// The OCR worker: takes the waiting OCR tasks in list order and runs each through the engine
// wrapper. It never touches a control: item changes and dialogs run on the UI thread while it
// waits, as do the wrapper's progress messages.
#include <dui/runtime.h>
#include <win/messages.h>

#include <cerrno>

#include "foundation/logger.h"
#include "foundation/program_messages.h"
#include "foundation/text_lookup.h"
#include "ocr/main_task_window.h"

namespace {

constexpr const char* kRunOcr = "CMainTaskWindow::RunOcr";
constexpr std::uint32_t kIdlePollMs = 1000;

}  // namespace

void CMainTaskWindow::StartWorker() {
  if (m_worker.joinable()) return;
  m_stopEvent.reset();
  m_bWorkerEnded = false;
  m_worker = std::thread([this] { RunOcr(); });
}

void CMainTaskWindow::StopWorker() {
  if (!m_worker.joinable()) return;
  m_bRunning = 0;
  m_stopEvent.set();
  // The running recognition ends at its next check instead of running to its end.
  OcrCancelFlag = 1;
  // The worker's progress sends and UI requests need this thread, so messages flow meanwhile.
  dui::WaitWhilePumping([this] { return m_bWorkerEnded.load(); });
  m_worker.join();
}

void CMainTaskWindow::RunOnUi(const std::function<void()>& work) {
  if (m_bRunning) dui::RunOnUiThread(work);
}

int CMainTaskWindow::TakeNextTask() {
  int taken = -1;
  for (std::size_t index = 0, count = MainTaskList.size(); index < count && taken < 0; ++index) {
    MainTaskList.with_task(index, [&](MainTask_INFO& task) {
      if (task.nExportType == ocr_type_FORMULA || task.nStatus != TaskStatus_Waiting) return;
      task.nStatus = TaskStatus_Processing;
      taken = static_cast<int>(index);
    });
  }
  return taken;
}

bool CMainTaskWindow::HasWaitingOcrTask() const {
  for (std::size_t index = 0, count = MainTaskList.size(); index < count; ++index) {
    MainTask_INFO task;
    if (MainTaskList.copy_at(index, task) && task.nExportType != ocr_type_FORMULA && task.nStatus == TaskStatus_Waiting)
      return true;
  }
  return false;
}

void CMainTaskWindow::FailTask(int nTaskIndex) {
  MainTaskList.set_status(static_cast<std::size_t>(nTaskIndex), TaskStatus_Failed);
  RunOnUi([this, nTaskIndex] { ShowFailedLook(nTaskIndex); });
}

void CMainTaskWindow::RunOcr() {
  std::lock_guard worker_lock(OcrWorkerLock);
  m_bRunning = 1;
  bool found_task = false;
  bool had_work = false;
  while (m_bRunning) {
    if (m_stopEvent.is_set()) break;
    const int index = TakeNextTask();
    found_task = index >= 0;
    if (!found_task) {
      if (had_work) {
        g_logger.LogInfo("[%s--%d]PostMessage SHOW_TASK_COMPLETE", kRunOcr, __LINE__);
        win::post_message(m_hMainWindow, kMsgTaskState, SHOW_TASK_COMPLETE, 0);
        had_work = false;
      }
      // A task queued since the scan keeps its buttons.
      RunOnUi([this] {
        if (!HasWaitingOcrTask()) SetCancelButtonsEnabled(false);
      });
      win::Event::wait_any({&m_stopEvent, &m_taskAddedEvent}, kIdlePollMs);
      continue;
    }
    win::post_message(m_hMainWindow, kMsgTaskState, 1, 0);
    had_work = true;
    m_nCurTaskIndex = index;
    m_bEngineReady = false;
    // A cancel belongs to the task it was given for; this one starts clean.
    OcrCancelFlag = 0;
    RunOnUi([this, index] { ShowProcessingLook(index); });

    if (!m_ocr.FRE_Load()) {
      RunOnUi([this] { m_prompts.tell(GetHWND(), TranslateText(QStringLiteral("加载库失败！"))); });
      g_logger.LogError("[%s--%d]OCR: FRE_Load Failed! GLE = %d", kRunOcr, __LINE__, errno);
      FailTask(index);
      win::post_message(m_hMainWindow, kMsgTaskState, SHOW_TASK_COMPLETE, 0);
      had_work = false;
      continue;
    }
    if (!m_ocr.FRE_Init()) {
      RunOnUi([this] { m_prompts.tell(GetHWND(), TranslateText(QStringLiteral("OCR初始化失败！"))); });
      g_logger.LogError("[%s--%d]OCR: InitEngine Failed! GLE = %d", kRunOcr, __LINE__, errno);
      FailTask(index);
      continue;
    }
    m_bEngineReady = true;
    if (OcrCancelFlag == 0 && !m_ocr.FRE_ImageProcess(index)) {
      MainTask_INFO task;
      if (MainTaskList.copy_at(static_cast<std::size_t>(index), task) && task.nStatus != TaskStatus_Cancelled)
        FailTask(index);
    }
    g_logger.LogInfo("[%s-Close_MainProgram-%d]Start To FRE_Unload", kRunOcr, __LINE__);
    try {
      m_ocr.FRE_Unload();
    } catch (const CAbbyyException& error) {
      g_logger.LogError("[%s--%d]%s", kRunOcr, __LINE__, QString::fromStdU16String(error.Text()).toUtf8().constData());
    }
  }
  g_logger.LogInfo("[%s--%d]All OCR Task Finished, bFindTask = %d, m_nCurTaskIndex = %d", kRunOcr, __LINE__,
                   found_task ? 1 : 0, m_nCurTaskIndex.load());
  m_bRunning = 0;
  m_bWorkerEnded = true;
}
