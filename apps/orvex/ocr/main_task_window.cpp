// The task window: skin, window class, message routing and the queueing of an OCR task.
#include "ocr/main_task_window.h"

#include <shell/open.h>

#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/find_control.h>
#include <win/messages.h>

#include <filesystem>

#include "foundation/file_dialogs.h"
#include "foundation/message_box.h"
#include "foundation/program_messages.h"
#include "foundation/system_functions.h"
#include "foundation/text_lookup.h"

namespace {

// An OCR request becomes a record in MainTaskList plus an item in the window, and the worker
// thread finds the record by scanning the list. OnCreate looks up the controls, and the
// window-init notification then starts the worker. AddOcrTask appends the record before building
// its item, because the returned index is the key for the item, the title number and later look
// changes. Engine progress returns as window messages that HandleDialogMessage hands on, while
// Notify routes clicks by control name.
constexpr int kShownWidth = 885;
constexpr int kShownHeight = 710;

// Splits at the last separator of either kind: "/home/docs/a.pdf" gives "a.pdf". A path without a
// separator comes back whole, and one ending in a separator gives an empty name.
std::u16string file_name_part(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TaskWindowPrompts ProgramTaskWindowPrompts() {
  TaskWindowPrompts prompts;
  prompts.choose_save_file = [](std::u16string& path, const std::u16string& filter, HWND owner) {
    return SelectFileToSave(path, filter, std::u16string(), owner);
  };
  prompts.ask = [](HWND owner, const QString& text) { return DuiMessageBox(owner, text, QString(), 1, 1, 0); };
  prompts.tell = [](HWND owner, const QString& text) { DuiMessageBox(owner, text, QString(), 0, 0, 0); };
  prompts.open_file = [](const std::u16string& path) { return shell::OpenWithDefaultApplication(path); };
  return prompts;
}

CMainTaskWindow::CMainTaskWindow(QString skinFile, HWND mainWindow, TaskWindowPrompts prompts)
    : CPlainDialog(QStringLiteral("skin/"), std::move(skinFile)),
      m_hMainWindow(mainWindow),
      m_prompts(std::move(prompts)) {}

// After WM_DESTROY has already joined the thread this does nothing; otherwise it is needed,
// because destroying a joinable std::thread ends the process.
CMainTaskWindow::~CMainTaskWindow() { StopWorker(); }

QString CMainTaskWindow::GetWindowClassName() const { return QStringLiteral("UIDoublePDFDialog"); }

LRESULT CMainTaskWindow::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  const LRESULT built = CPlainDialog::OnCreate(uMsg, wParam, lParam, bHandled);
  Q_ASSERT_X(built == 0, "MainTaskWindow", "the skin cannot be built");
  if (built != 0) return built;
  // These lookups need the skin built by the base class. A null result is tolerated: BuildItem
  // then refuses to build, and SetCancelButtonsEnabled skips the missing button.
  m_pTileLayout = dui::FindControlAs<dui::CContainerUI>(m_pm, u"MainTaskTileLayout");
  m_pCancelCurrent = dui::FindControlAs<dui::CButtonUI>(m_pm, u"CancelCurrentBtn");
  m_pCancelAll = dui::FindControlAs<dui::CButtonUI>(m_pm, u"CancelAllBtn");
  OcrTaskWindow = GetHWND();
  m_bRunning = 0;
  SetCancelButtonsEnabled(false);
  return 0;
}

LRESULT CMainTaskWindow::HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  switch (uMsg) {
    case kMsgOcrPageCounts: OnPageCounts(wParam, lParam); return 0;
    case kMsgOcrText: OnProgressText(wParam, reinterpret_cast<const char16_t*>(lParam)); return 0;
    case kMsgOcrStage: OnSynthesis(); return 0;
    case kMsgTaskWarning:
      ShowFormulaWarning();
      RefreshFormulaItem(static_cast<int>(wParam));
      return 0;
    case kMsgFormulaTaskAdded:
      if (BuildItem(static_cast<int>(wParam), QStringLiteral("MainTaskFormulaItem.xml")))
        RefreshFormulaItem(static_cast<int>(wParam));
      return 0;
    case dui::WM_DESTROY:
      // The worker's requests need the controls: it ends before they go.
      StopWorker();
      // The handle is cleared only while it is still this window's, so another window that has
      // registered itself since keeps its entry.
      if (OcrTaskWindow == GetHWND()) OcrTaskWindow = nullptr;
      bHandled = false;
      return 0;
    default: bHandled = false; return 0;
  }
}

void CMainTaskWindow::ShowFormulaWarning() {
  if (FormulaFailureFlag == 0) return;
  dui::CControlUI* warning = m_pm.FindControl(QStringLiteral("labWarnning"));
  if (warning) {
    warning->SetText(HiddenText(g_bNetworkConnected != 0 ? u"labOCRFailed" : u"labNetDisconnect"));
    warning->SetVisible(true);
  }
  // Cleared even when the label is missing, so one failure is reported at most once.
  FormulaFailureFlag = 0;
}

bool CMainTaskWindow::AddOcrTask(MainTask_INFO task) {
  for (;;) {
    ShowWindow(true, false);
    ResizeClient(kShownWidth, kShownHeight);
    CenterWindow();
    const std::u16string& filter = task_save_filter(task.nExportType);
    std::u16string path;
    // The hook is removed before the save dialog opens. The matching install request is posted
    // before the result is examined, so a cancelled dialog restores it too.
    win::send_message(m_hMainWindow, kMsgRemoveKeyboardHook, 0, 0);
    const int chosen = m_prompts.choose_save_file(path, filter, GetHWND());
    win::post_message(m_hMainWindow, kMsgInstallKeyboardHook, 0, 0);
    if (chosen != 0 || path.empty()) {
      ShowWindow(false);
      return false;
    }
    std::error_code error;
    // With an error_code, exists returns false on failure instead of throwing, so a path that
    // cannot be checked is queued without the question. An answer other than 1 starts the loop
    // again with an empty path.
    if (std::filesystem::exists(std::filesystem::path(path), error) &&
        m_prompts.ask(GetHWND(), TranslateText(QStringLiteral("该文件夹下存在同名文件，是否覆盖？"))) != 1) {
      continue;
    }
    task.strSavePath = path;
    task.nStatus = TaskStatus_Waiting;
    task.strSaveFile = file_name_part(path);
    const int index = static_cast<int>(MainTaskList.append(task));
    // Without an item the task still counts as queued: it is already in the list as waiting, and
    // the worker's periodic scan can take it.
    if (!BuildItem(index, QStringLiteral("MainTaskOcrItem.xml"))) return true;
    if (task.strTaskName.empty()) {
      const QString kind = HiddenText(task_kind_label(task).c_str());
      // title_number takes the list lock again inside this step, which works only because the lock
      // is re-entrant. For example, a non-quick PDF task queued after one PDF and one DOCX task
      // gets the number 2 after its kind text.
      MainTaskList.with_task(static_cast<std::size_t>(index), [&](MainTask_INFO& stored) {
        stored.strTaskName =
            (kind + QString::number(MainTaskList.title_number(static_cast<std::size_t>(index)))).toStdU16String();
      });
    }
    // The local task lacks the generated name, so the item is filled from a fresh copy of the
    // stored record.
    MainTask_INFO stored;
    MainTaskList.copy_at(static_cast<std::size_t>(index), stored);
    ShowWaitingLook(index, stored);
    SetCancelButtonsEnabled(true);
    m_taskAddedEvent.set();
    return true;
  }
}

void CMainTaskWindow::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    ShowFormulaWarning();
    StartWorker();
    return;
  }
  if (msg.sType != QLatin1String(dui::DUI_MSGTYPE_CLICK) || !msg.pSender) return;
  const QString name = msg.pSender->GetName();
  if (name == u"closebtn" || name == u"btnMoveToMainTask") {
    OnHide();
  } else if (name == u"CancelCurrentBtn") {
    OnCancelCurrent();
  } else if (name == u"CancelAllBtn") {
    OnCancelAll();
  } else if (name == u"btnDelete") {
    OnDeleteTask(msg.pSender);
  } else {
    // A finished task's link is renamed to its save path, so it has no fixed name to test for
    // here. Other unmatched clicks also arrive and are dropped when no save path equals their
    // name.
    OnLinkClicked(msg.pSender);
  }
}
