// The task window's list items: building one from its skin and the looks of a task's states.
#include <dui/animation.h>
#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/find_control.h>

#include "foundation/text_lookup.h"
#include "ocr/main_task_window.h"

namespace {

// Each task's row is built once from a skin and afterwards only switched between looks. BuildItem
// stores the row's control pointers in m_items under the task index, and the look methods fetch
// them through ItemOf and do nothing when no row exists. OCR tasks get a separate look method per
// state, called as the state changes, whereas a formula row is redrawn from its record by
// RefreshFormulaItem. Some texts come from hidden labels in the window's skin, others from
// TranslateText.
QString text_of(const std::u16string& text) { return QString::fromStdU16String(text); }

// Used for the inputs line, where "/scan/a.png" shows as "a.png".
QString file_name_of(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  return text_of(slash == std::u16string::npos ? path : path.substr(slash + 1));
}

// Searches below root only, because rows built from the same skin share control names. The result
// is null both for a missing name and for a control of another type.
template <class T>
T* item_control(dui::CPaintManagerUI& pm, dui::CControlUI* root, const char16_t* name) {
  return dynamic_cast<T*>(pm.FindSubControlByName(root, QString::fromUtf16(name)));
}

}  // namespace

bool CMainTaskWindow::BuildItem(int nTaskIndex, const QString& itemSkin) {
  if (!m_pTileLayout) return false;
  dui::CDialogBuilder builder;
  dui::CControlUI* root = builder.Create(itemSkin, nullptr, &m_pm);
  if (!root) return false;
  // The suffix counts build attempts and is not the task index: the first row built is "Hor1" even
  // though its task may have index 0.
  const QString suffix = QString::number(m_nNameCounter++);
  TaskItem item;
  item.status = item_control<dui::CLabelUI>(m_pm, root, u"labStatus");
  item.title = item_control<dui::CLabelUI>(m_pm, root, u"labFileName");
  item.inputs = item_control<dui::CLabelUI>(m_pm, root, u"labSubFileName");
  item.progress = item_control<dui::CProgressUI>(m_pm, root, u"Progress");
  item.animation = item_control<dui::CGifAnimUI>(m_pm, root, u"GifAnim");
  item.detail = item_control<dui::CLabelUI>(m_pm, root, u"labDetail");
  item.link = item_control<dui::CButtonUI>(m_pm, root, u"btnLink");
  item.remove = item_control<dui::CButtonUI>(m_pm, root, u"btnDelete");
  // All eight controls are required here so that the look methods can use them without null
  // checks. The row is not in the layout yet, so it has to be deleted by hand.
  if (!item.status || !item.title || !item.inputs || !item.progress || !item.animation || !item.detail || !item.link ||
      !item.remove) {
    delete root;
    return false;
  }
  root->SetName(QStringLiteral("Hor") + suffix);
  item.status->SetName(QStringLiteral("Label1") + suffix);
  item.title->SetName(QStringLiteral("Label2") + suffix);
  item.title->SetText(QStringLiteral("Label2") + suffix);
  item.progress->SetName(QStringLiteral("Progress") + suffix);
  item.animation->SetName(QStringLiteral("GifAnim") + suffix);
  item.detail->SetName(QStringLiteral("Label3") + suffix);
  // The delete button finds its task through its user data.
  item.remove->SetUserData(QString::number(nTaskIndex));
  // Position 0 puts the newest task on top; from here on the layout holds the row and m_items
  // merely points into it.
  m_pTileLayout->AddAt(root, 0);
  m_items[nTaskIndex] = item;
  return true;
}

// The pointer stays valid while other rows are added, because std::map does not move its elements
// on insertion.
CMainTaskWindow::TaskItem* CMainTaskWindow::ItemOf(int nTaskIndex) {
  const auto found = m_items.find(nTaskIndex);
  return found == m_items.end() ? nullptr : &found->second;
}

// A missing label yields an empty string, so a skin without it shows blank text instead of
// failing.
QString CMainTaskWindow::HiddenText(const char16_t* labelName) {
  dui::CControlUI* label = m_pm.FindControl(QString::fromUtf16(labelName));
  return label ? label->GetText() : QString();
}

void CMainTaskWindow::ShowWaitingLook(int nTaskIndex, const MainTask_INFO& task) {
  TaskItem* item = ItemOf(nTaskIndex);
  if (!item) return;
  item->title->SetText(text_of(task.strTaskName));
  item->title->SetToolTip(text_of(task.strTaskName));
  QString inputs;
  // Each name is followed by two spaces, the last one included: a.png and b.png give "a.png  b.png
  // ".
  for (const std::u16string& path : task.vecFilePath) inputs += file_name_of(path) + QStringLiteral("  ");
  item->inputs->SetText(inputs);
  item->inputs->SetToolTip(inputs);
  item->status->SetText(TranslateText(QStringLiteral("等待处理")));
  item->progress->SetVisible(false);
  item->animation->SetVisible(false);
  item->detail->SetVisible(false);
  item->link->SetVisible(true);
  item->link->SetEnabled(false);
}

void CMainTaskWindow::ShowProcessingLook(int nTaskIndex) {
  TaskItem* item = ItemOf(nTaskIndex);
  MainTask_INFO task;
  if (!item || !MainTaskList.copy_at(static_cast<std::size_t>(nTaskIndex), task)) return;
  item->status->SetText(TranslateText(QStringLiteral("正在处理")));
  item->title->SetText(text_of(task.strTaskName));
  // Only the value is reset here; the bar's maximum arrives with the first page-count message.
  item->progress->SetValue(0);
  item->progress->SetVisible(true);
  item->detail->SetVisible(true);
  item->animation->SetVisible(false);
  item->link->SetVisible(false);
}

void CMainTaskWindow::ShowCancelledLook(int nTaskIndex, bool hideDelete) {
  TaskItem* item = ItemOf(nTaskIndex);
  if (!item) return;
  item->status->SetText(TranslateText(QStringLiteral("已取消")));
  item->progress->SetVisible(false);
  item->animation->SetVisible(false);
  item->detail->SetVisible(false);
  item->link->SetVisible(true);
  item->link->SetText(QString());
  item->link->SetEnabled(false);
  // Cancelling all tasks passes false and leaves the button as it was; cancelling the current task
  // or deleting one hides it.
  if (hideDelete) item->remove->SetVisible(false);
}

void CMainTaskWindow::ShowCompletedLook(int nTaskIndex) {
  TaskItem* item = ItemOf(nTaskIndex);
  MainTask_INFO task;
  if (!item || !MainTaskList.copy_at(static_cast<std::size_t>(nTaskIndex), task)) return;
  item->status->SetText(TranslateText(QStringLiteral("已完成")));
  item->progress->SetVisible(false);
  item->animation->SetVisible(false);
  item->detail->SetVisible(false);
  item->link->SetVisible(true);
  item->link->SetEnabled(true);
  // The full path becomes the control's name because OnLinkClicked compares that name with
  // strSavePath. The visible text is just the file name.
  item->link->SetName(text_of(task.strSavePath));
  item->link->SetText(text_of(task.strSaveFile));
  item->link->SetToolTip(text_of(task.strSavePath));
  item->remove->SetVisible(false);
}

void CMainTaskWindow::ShowFailedLook(int nTaskIndex) {
  TaskItem* item = ItemOf(nTaskIndex);
  if (!item) return;
  item->status->SetText(HiddenText(u"labError"));
  item->progress->SetVisible(false);
  item->animation->SetVisible(false);
  item->detail->SetVisible(false);
  item->link->SetVisible(false);
  item->remove->SetVisible(false);
}

void CMainTaskWindow::ShowOnly(TaskItem& item, dui::CControlUI* control) {
  item.progress->SetVisible(false);
  item.animation->SetVisible(false);
  item.detail->SetVisible(false);
  item.link->SetVisible(false);
  // Shown last because control is itself one of those just hidden.
  control->SetVisible(true);
}

void CMainTaskWindow::RefreshFormulaItem(int nTaskIndex) {
  MainTask_INFO task;
  TaskItem* item = ItemOf(nTaskIndex);
  // Other export types are left alone, since their rows are driven by the separate look methods.
  if (!item || !MainTaskList.copy_at(static_cast<std::size_t>(nTaskIndex), task) ||
      task.nExportType != ocr_type_FORMULA) {
    return;
  }
  item->title->SetText(text_of(task.strTaskName));
  const int regions = static_cast<int>(task.vecFormulaRect.size());
  const auto show_progress = [&] {
    item->status->SetText(HiddenText(u"labProcessing"));
    // nFormulaIndex counts from 0 and is shown from 1: index 1 of 5 regions reads "2/5" after the
    // label text.
    item->detail->SetText(
        QStringLiteral("%1%2/%3").arg(HiddenText(u"labProgramming")).arg(task.nFormulaIndex + 1).arg(regions));
    ShowOnly(*item, item->detail);
  };
  const auto show_link = [&] {
    item->link->SetName(text_of(task.strSavePath));
    item->link->SetText(text_of(task.strSaveFile));
    item->link->SetEnabled(true);
    ShowOnly(*item, item->link);
    item->remove->SetVisible(false);
  };
  const auto show_detail = [&](const char16_t* label, bool hideDelete) {
    item->status->SetText(HiddenText(label));
    item->detail->SetText(HiddenText(label));
    ShowOnly(*item, item->detail);
    if (hideDelete) item->remove->SetVisible(false);
  };
  switch (task.nStatus) {
    case TaskStatus_Processing: show_progress(); break;
    case TaskStatus_Waiting: show_detail(u"labWait", false); break;
    case TaskStatus_Completed:
      item->status->SetText(HiddenText(u"labFinish"));
      show_link();
      break;
    case TaskStatus_Cancelled: show_detail(u"labCancel", true); break;
    case TaskStatus_Failed: show_detail(u"labError", true); break;
    case TaskStatus_PartlyFailed:
      // A partial failure can be noted while regions are still outstanding. With 3 regions, index
      // 1 gives 2 and keeps the progress text, while index 2 gives 3 and shows the link to the
      // result.
      if (task.nFormulaIndex + 1 == regions) {
        item->status->SetText(HiddenText(u"labPartError"));
        show_link();
      } else {
        show_progress();
      }
      break;
    default: break;
  }
}

void CMainTaskWindow::SetCancelButtonsEnabled(bool enabled) {
  if (m_pCancelCurrent) m_pCancelCurrent->SetEnabled(enabled);
  if (m_pCancelAll) m_pCancelAll->SetEnabled(enabled);
}
