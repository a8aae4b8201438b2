// The batch delete window.
#include "batch/batch_delete_window.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <dui/basic_controls.h>

#include "batch/batch_tool_owner.h"
#include "foundation/text_lookup.h"

namespace {

constexpr auto kPauseBetweenPages = std::chrono::milliseconds(10);
constexpr DWORD kStatusText = 0xFF808080;

}  // namespace

// The finish timer notices the end of a run. Success closes with 2, the same code as cancel or
// failure, so after a run the result does not tell whether pages were removed; PagesChanged()
// does. Only the single-page confirmation closes with 1.
CBatchDelWindow::CBatchDelWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks)
    : CBatchDialog(std::move(skinFile), owner, std::move(hooks), Completion::kTimer, 2) {}

QString CBatchDelWindow::GetWindowClassName() const { return QStringLiteral("UISkinPickerDialog"); }

void CBatchDelWindow::OnWindowInit() {
  std::vector<IMG_INDEX_PATH> ticked;
  // Given indexes are counted as they are; otherwise the owner is asked for the ticked pages, and
  // without an owner the count is 0.
  const int count = m_indexes.empty() && Owner() != nullptr ? Owner()->GetCheckedPathIndexes(ticked, true)
                                                            : static_cast<int>(m_indexes.size());
  if (dui::CControlUI* label = m_pm.FindControl(QStringLiteral("MProgress"))) {
    label->SetText(QStringLiteral("0/%1").arg(count));
  }
  SetControlShown(u"Status", false);
}

void CBatchDelWindow::OnClick(const QString& name) {
  if (name == u"btnRemoveToTrash") OnRemove(true);
  if (name == u"btnRemoveFromList") OnRemove(false);
  if (name == u"btnCancel" || name == u"closebtn") Close(2);
}

void CBatchDelWindow::EnableCancel(bool enabled) {
  SetControlEnabled(u"closebtn", enabled);
  SetControlEnabled(u"btnCancel", enabled);
}

void CBatchDelWindow::EnableInput(bool enabled) {
  SetControlEnabled(u"btnRemoveToTrash", enabled);
  SetControlEnabled(u"btnRemoveFromList", enabled);
  EnableCancel(enabled);
}

// Works in two ways. With indexes set it only records the choice and closes, and the caller does
// the deleting; otherwise it deletes the ticked pages on a worker.
void CBatchDelWindow::OnRemove(bool toTrash) {
  if (IsRunActive()) return;
  EnableInput(false);
  m_bToTrash = toTrash;
  if (!m_indexes.empty()) {
    Close(1);
    return;
  }
  std::vector<IMG_INDEX_PATH> ticked;
  if (Owner() != nullptr) Owner()->GetCheckedPathIndexes(ticked, true);
  if (ticked.empty()) {
    ShowMissingSelection();
    // No run was started, so Complete() will not turn the buttons back on.
    EnableInput(true);
    return;
  }
  std::vector<int> indexes;
  for (const IMG_INDEX_PATH& item : ticked) indexes.push_back(item.index);
  // Ascending, for the reverse walk below. With pages 2 and 5, removing 2 first would move page 5
  // to index 4.
  std::sort(indexes.begin(), indexes.end());
  IBatchToolOwner* owner = Owner();
  // The work captures the owner and copies of the values, not the window, and the owner must
  // outlive the run.
  StartRun(static_cast<int>(indexes.size()), [owner, indexes, toTrash](BatchRun& run) {
    // From the highest index down, so the indexes still to go stay valid.
    int done = 0;
    for (auto it = indexes.rbegin(); it != indexes.rend() && !run.StopRequested(); ++it) {
      owner->DeletePage(*it, toTrash);
      // Marked after each page, so a run stopped halfway still counts as having changed the list.
      run.MarkPageChanged();
      run.ReportProgress(++done);
      std::this_thread::sleep_for(kPauseBetweenPages);
    }
  });
  ShowStatus(TranslateText(QStringLiteral("正在批量删除，请稍候...")), kStatusText);
}
