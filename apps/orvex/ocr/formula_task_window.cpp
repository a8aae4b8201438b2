// The formula task window: its items by task state, the worker's task messages, cancelling and
// the move into the main window's task area.
#include "ocr/formula_task_window.h"

#include <shell/open.h>

#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/dialog_builder.h>
#include <dui/find_control.h>
#include <dui/list.h>
#include <win/clock.h>
#include <win/messages.h>

#include "foundation/app_paths.h"
#include "foundation/main_window_start.h"
#include "foundation/program_messages.h"
#include "foundation/system_functions.h"
#include "foundation/text_lookup.h"
#include "ocr/formula_recognition.h"

namespace {

constexpr DWORD kErrorRed = 0xFFFF0000;

QString text_of(const std::u16string& text) { return QString::fromStdU16String(text); }

// Either separator counts, whichever comes last; a path without one is returned whole, and one
// that ends in a separator gives an empty name.
std::u16string file_name_part(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The search starts at the item's root because the items share their control names. A missing
// control and one of another type both give null, which CreateTaskItem tests for.
template <class T>
T* item_control(dui::CPaintManagerUI& pm, dui::CControlUI* root, const char16_t* name) {
  return dynamic_cast<T*>(pm.FindSubControlByName(root, QString::fromUtf16(name)));
}

// A task still to be worked on: waiting, running, or partly failed before its last region.
bool is_active(const MainTask_INFO& task) {
  // Signed, so that an empty region list gives -1 below instead of wrapping round. With 3 regions
  // a partly failed task is active at index 0 or 1 and no longer at 2.
  const int regions = static_cast<int>(task.vecFormulaRect.size());
  return task.nStatus == TaskStatus_Processing || task.nStatus == TaskStatus_Waiting ||
         (task.nStatus == TaskStatus_PartlyFailed && task.nFormulaIndex < regions - 1);
}

}  // namespace

HWND FormulaTaskWindowHandle = nullptr;

void ShowFormulaTaskWindow(HWND owner, const std::u16string& imagePath, const std::u16string& documentPath,
                           std::vector<RECT> regions) {
  // The constructor already appends the task, so it stays in MainTaskList even when Create fails
  // and no window appears.
  CFormulaTaskWindow window(imagePath, documentPath, std::move(regions));
  if (!window.Create(owner, QStringLiteral("FormulaTaskWindow"), dui::UI_WNDSTYLE_DIALOG, 0)) return;
  window.CenterWindow();
  FormulaTaskWindowHandle = window.GetHWND();
  window.ShowModal();
  // The window is a local object, so the handle must not be left set once the modal loop has
  // ended.
  FormulaTaskWindowHandle = nullptr;
}

// Only builds the path; neither folder nor file is created here. With two formula tasks in the
// list the name ends in "2.docx", so call it before the new task is appended if the count is to
// leave that task out.
std::u16string NextFormulaDocumentPath() {
  std::size_t formula_tasks = 0;
  for (std::size_t index = 0; index < MainTaskList.size(); ++index) {
    MainTask_INFO task;
    if (MainTaskList.copy_at(index, task) && task.nExportType == ocr_type_FORMULA) ++formula_tasks;
  }
  // No separator is added after tempFolder, so it must end with one. The cast keeps the low 32
  // bits of the milliseconds, which repeat after about 49.7 days.
  return g_appPaths.tempFolder + QString::number(static_cast<std::uint32_t>(win::monotonic_ms())).toStdU16String() +
         u"/" + TranslateText(QStringLiteral("公式识别")).toStdU16String() +
         QString::number(formula_tasks).toStdU16String() + u".docx";
}

CFormulaTaskWindow::CFormulaTaskWindow(const std::u16string& imagePath, const std::u16string& documentPath,
                                       std::vector<RECT> regions)
    : CPlainDialog(QStringLiteral("skin/"), QStringLiteral("FormulaTaskDialog.xml")) {
  AddFormulaTask(imagePath, documentPath, std::move(regions));
}

QString CFormulaTaskWindow::GetWindowClassName() const { return QStringLiteral("CFormulaTaskWindow"); }

void CFormulaTaskWindow::AddFormulaTask(const std::u16string& imagePath, const std::u16string& documentPath,
                                        std::vector<RECT> regions) {
  MainTask_INFO task;
  task.nExportType = ocr_type_FORMULA;
  task.vecFilePath = {imagePath};
  task.strSavePath = documentPath;
  task.strSaveFile = file_name_part(documentPath);
  task.vecFormulaRect = std::move(regions);
  task.nStatus = TaskStatus_Waiting;
  // The record is complete before it is appended, since the worker scans the list on its own
  // thread and may take a waiting task at once. The index returned here identifies the task in the
  // messages from then on.
  const std::size_t index = MainTaskList.append(task);
  win::post_message(g_hMainWnd, kMsgFormulaTaskAdded, static_cast<WPARAM>(index), 0);
}

// For a task message wParam is the list index and lParam the FormulaTaskCode. Clearing bHandled
// for the rest leaves them to the normal processing.
LRESULT CFormulaTaskWindow::HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  if (uMsg == kMsgTaskWarning) {
    OnTaskNotify(static_cast<int>(lParam), static_cast<std::size_t>(wParam));
    return 0;
  }
  bHandled = false;
  return 0;
}

// Labels in the dialog's skin serve as the table of display texts, looked up by control name; a
// label that is not found gives an empty text.
QString CFormulaTaskWindow::HiddenText(const char16_t* labelName) {
  dui::CControlUI* label = m_pm.FindControl(QString::fromUtf16(labelName));
  return label ? label->GetText() : QString();
}

void CFormulaTaskWindow::InitWindow() {
  lstTask = dui::FindControlAs<dui::CListUI>(m_pm, u"lstTask");
  CancelAllBtn = dui::FindControlAs<dui::CButtonUI>(m_pm, u"CancelAllBtn");
  CancelCurrentBtn = dui::FindControlAs<dui::CButtonUI>(m_pm, u"CancelCurrentBtn");
  closebtn = dui::FindControlAs<dui::CButtonUI>(m_pm, u"closebtn");
  btnMoveToMainTask = dui::FindControlAs<dui::CButtonUI>(m_pm, u"btnMoveToMainTask");
  for (std::size_t index = 0; index < MainTaskList.size(); ++index) {
    MainTask_INFO task;
    if (MainTaskList.copy_at(index, task) && task.nExportType == ocr_type_FORMULA) CreateTaskItem(index);
  }
  // A failure reported before this window was set up is shown once now, and the flag is cleared so
  // that the next window does not repeat it.
  if (FormulaFailureFlag != 0) {
    ShowWarning();
    FormulaFailureFlag = 0;
  }
  // Registered after the items exist, because OnTaskNotify drops a message whose index has no
  // item.
  FormulaRecognition::SetNotifyTarget(GetHWND(), kMsgTaskWarning);
  UpdateCancelAllButton();
}

void CFormulaTaskWindow::ShowWarning() {
  dui::CControlUI* warning = m_pm.FindControl(QStringLiteral("labWarnning"));
  if (!warning) return;
  // The network flag picks the text: a lost connection gets its own message, anything else counts
  // as failed recognition.
  warning->SetText(HiddenText(g_bNetworkConnected != 0 ? u"labOCRFailed" : u"labNetDisconnect"));
  warning->SetVisible(true);
}

void CFormulaTaskWindow::ShowProgress(TaskItem& item, const MainTask_INFO& task) {
  // nFormulaIndex counts from 0 and the display from 1: index 1 of 4 regions shows "2/4".
  item.labTaskProgram->SetText(QStringLiteral("%1%2/%3")
                                   .arg(HiddenText(u"labProgramming"))
                                   .arg(task.nFormulaIndex + 1)
                                   .arg(task.vecFormulaRect.size()));
}

void CFormulaTaskWindow::ShowLink(TaskItem& item, const MainTask_INFO& task) {
  item.labTaskProgram->SetVisible(false);
  item.btnFileLine->SetText(text_of(task.strSaveFile));
  item.btnFileLine->SetVisible(true);
}

void CFormulaTaskWindow::ShowFinished(TaskItem& item, const MainTask_INFO& task) {
  item.labProcessStatus->SetText(HiddenText(u"labFinish"));
  item.btnCancel->SetVisible(false);
  ShowLink(item, task);
}

void CFormulaTaskWindow::ShowPartlyFailed(TaskItem& item, const MainTask_INFO& task) {
  item.labProcessStatus->SetText(HiddenText(u"labPartError"));
  // True when the index stands on the last region: with 3 regions, index 2 shows the link, while
  // index 1 shows "2/3" and the warning.
  if (task.nFormulaIndex + 1 == static_cast<int>(task.vecFormulaRect.size())) {
    ShowLink(item, task);
  } else {
    ShowProgress(item, task);
    ShowWarning();
  }
}

// Works on a copy of the record, so anything the task itself must remember is written back through
// with_task. On false nothing has been added to the list or to m_items.
bool CFormulaTaskWindow::CreateTaskItem(std::size_t index) {
  MainTask_INFO task;
  if (!lstTask || !MainTaskList.copy_at(index, task)) return false;
  dui::CDialogBuilder builder;
  dui::CControlUI* root = builder.Create(QStringLiteral("FormulaTaskItem.xml"), nullptr, &m_pm);
  if (!root) return false;
  TaskItem item;
  item.root = root;
  item.labTaskName = item_control<dui::CLabelUI>(m_pm, root, u"labTaskName");
  item.labProcessStatus = item_control<dui::CLabelUI>(m_pm, root, u"labProcessStatus");
  item.labTaskProgram = item_control<dui::CLabelUI>(m_pm, root, u"labTaskProgram");
  item.btnFileLine = item_control<dui::CButtonUI>(m_pm, root, u"btnFileLine");
  item.btnCancel = item_control<dui::CButtonUI>(m_pm, root, u"btnCancel");
  if (!item.labTaskName || !item.labProcessStatus || !item.labTaskProgram || !item.btnFileLine || !item.btnCancel) {
    // The item has not been added to lstTask yet, so it has to be deleted here.
    delete root;
    return false;
  }
  // The number is the position in the whole task list, not among formula tasks: a formula task at
  // index 4 gets number 5 even if the tasks before it are of other types.
  const QString title = HiddenText(u"labPicture") + QString::number(index + 1);
  item.labTaskName->SetText(title);
  MainTaskList.with_task(index, [&](MainTask_INFO& record) { record.strTaskName = title.toStdU16String(); });
  switch (task.nStatus) {
    case TaskStatus_Waiting:
      item.labProcessStatus->SetText(HiddenText(u"labWait"));
      // The code 0 is none of the FormulaTaskCode values, so it does not report a state the worker
      // reached.
      win::post_message(g_hMainWnd, kMsgTaskWarning, static_cast<WPARAM>(index), 0);
      break;
    case TaskStatus_Processing:
      item.labProcessStatus->SetText(HiddenText(u"labProcessing"));
      ShowProgress(item, task);
      break;
    case TaskStatus_Completed: ShowFinished(item, task); break;
    case TaskStatus_Cancelled:
    case TaskStatus_Failed:
      item.labProcessStatus->SetText(HiddenText(task.nStatus == TaskStatus_Cancelled ? u"labCancel" : u"labError"));
      item.btnCancel->SetVisible(false);
      item.labTaskProgram->SetText(QString());
      break;
    case TaskStatus_PartlyFailed: ShowPartlyFailed(item, task); break;
    default: break;
  }
  item.btnFileLine->SetText(text_of(task.strSaveFile));
  lstTask->Add(root);
  // Keyed by the position in MainTaskList, the same number that the worker's messages carry, so
  // these positions must not shift while the window is open.
  m_items[index] = item;
  return true;
}

// The record is read when the message is handled, not when it was posted, so the progress shown
// may already be ahead of the region that caused the message.
void CFormulaTaskWindow::OnTaskNotify(int code, std::size_t index) {
  const auto found = m_items.find(index);
  MainTask_INFO task;
  if (found == m_items.end() || !MainTaskList.copy_at(index, task)) return;
  TaskItem& item = found->second;
  switch (code) {
    case FormulaCode_Taken: item.labProcessStatus->SetText(HiddenText(u"labProcessing")); break;
    case FormulaCode_Region: ShowProgress(item, task); break;
    case FormulaCode_Completed: ShowFinished(item, task); break;
    case FormulaCode_Stopped:
      item.labProcessStatus->SetText(HiddenText(u"labCancel"));
      item.labTaskProgram->SetText(HiddenText(u"labCancel"));
      item.btnCancel->SetVisible(false);
      // Written to the list as well, so that UpdateCancelAllButton below no longer counts the task
      // as active.
      MainTaskList.set_status(index, TaskStatus_Cancelled);
      break;
    case FormulaCode_PartlyFailed:
      ShowPartlyFailed(item, task);
      // The open window has dealt with this failure, so InitWindow of a later window must not
      // report it again.
      FormulaFailureFlag = 0;
      break;
    case FormulaCode_Failed:
      item.labProcessStatus->SetText(HiddenText(u"labError"));
      item.labProcessStatus->SetTextColor(kErrorRed);
      item.btnCancel->SetVisible(false);
      item.btnFileLine->SetVisible(false);
      item.labTaskProgram->SetText(QString());
      ShowWarning();
      FormulaFailureFlag = 0;
      break;
    default: break;
  }
  UpdateCancelAllButton();
}

// Reads the states afresh from the list, so it has to run after a status change; one active task
// is enough to enable the button.
void CFormulaTaskWindow::UpdateCancelAllButton() {
  bool active = false;
  for (const auto& [index, item] : m_items) {
    MainTask_INFO task;
    if (MainTaskList.copy_at(index, task) && is_active(task)) active = true;
  }
  if (CancelAllBtn) CancelAllBtn->SetEnabled(active);
}

// Asks the main window to move this window and blocks further input meanwhile. Nothing is closed
// here.
void CFormulaTaskWindow::OnMoveToMainTask() {
  win::post_message(g_hMainWnd, kMsgFlyTaskWindow, 0, 0);
  for (dui::CControlUI* control :
       std::initializer_list<dui::CControlUI*>{lstTask, CancelCurrentBtn, CancelAllBtn, closebtn, btnMoveToMainTask}) {
    if (control) control->SetEnabled(false);
  }
}

void CFormulaTaskWindow::Notify(dui::TNotifyUI& msg) {
  // The control pointers and m_items are filled here, so the branches below depend on this
  // notification having come first.
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    InitWindow();
    return;
  }
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_ITEMDBCLICK)) {
    for (auto& [index, item] : m_items) {
      // A double click on the item is turned into a click on its link button, so opening the
      // document has a single path, at the end of this method.
      if (item.root == msg.pSender) m_pm.SendNotify(item.btnFileLine, QString::fromLatin1(dui::DUI_MSGTYPE_CLICK));
    }
    return;
  }
  if (msg.sType != QLatin1String(dui::DUI_MSGTYPE_CLICK)) return;
  if (msg.pSender == CancelAllBtn) {
    for (const auto& [index, item] : m_items) {
      MainTaskList.with_task(index, [](MainTask_INFO& task) {
        // Tested and changed on the record itself, so a task that has meanwhile completed or
        // failed keeps its state. The item's labels are not touched here; they change when
        // OnTaskNotify receives FormulaCode_Stopped.
        if (task.nStatus == TaskStatus_Waiting || task.nStatus == TaskStatus_Processing) {
          task.nStatus = TaskStatus_Cancelled;
        }
      });
    }
    return;
  }
  if (msg.pSender == closebtn || msg.pSender == btnMoveToMainTask) {
    OnMoveToMainTask();
    return;
  }
  for (auto& [index, item] : m_items) {
    if (msg.pSender == item.btnCancel) MainTaskList.set_status(index, TaskStatus_Cancelled);
    if (msg.pSender == item.btnFileLine) {
      MainTask_INFO task;
      // The button shows the bare file name, so the full path comes from the list record.
      if (MainTaskList.copy_at(index, task)) shell::OpenWithDefaultApplication(task.strSavePath);
    }
  }
}
