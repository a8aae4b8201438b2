// The export windows' shared run: the writer thread, the pool run, and the outcome reported to the owner.
#include "export/export_window.h"

#include <win/messages.h>

#include "foundation/program_messages.h"

// Carries an export to its end in one of two ways: one job on a writer thread, or many items in a
// pool. The writer thread only posts progress and end messages; HandleDialogMessage receives them,
// joins the thread and hands m_outcome to OnWriterDone. Pool items and shares report through the
// batch messages until ShareDone lets FinishEachExport run. Both ways end by closing the dialog
// with a success code or by showing the failure text and leaving it open.
CExportWindow::CExportWindow(const QString& skinFile, IExportWindowOwner* owner, ExportWindowHooks hooks)
    : CPlainDialog(QStringLiteral("skin/Language_Other/"), skinFile), m_pOwner(owner), m_hooks(std::move(hooks)) {
  FillDefaultHooks(m_hooks, [this] { return GetHWND(); });
}

// The flag comes before the join, or the wait would last for the whole document. The thread uses
// m_bStop and m_outcome through this, so it must end before the members go.
CExportWindow::~CExportWindow() {
  m_bStop = true;
  if (m_writeThread.joinable()) m_writeThread.join();
}

void CExportWindow::StartWriter(
    std::function<ExportOutcome(const ExportProgress& progress, const std::atomic<bool>& stop)> work) {
  const HWND window = GetHWND();
  // An earlier writer must already be joined here: assigning to a joinable std::thread terminates
  // the program.
  m_writeThread = std::thread([this, window, work = std::move(work)] {
    m_outcome = work(
        [window](int done) { win::post_message(window, kMsgExportProgress, static_cast<WPARAM>(done), 0); }, m_bStop);
    win::post_message(window, kMsgExportFinished, 0, 0);
  });
}

void CExportWindow::OnWriterDone(const ExportOutcome& outcome) { ReportWriterOutcome(outcome, 1); }

void CExportWindow::ReportWriterOutcome(const ExportOutcome& outcome, int successCode) {
  if (!outcome.written) {
    ShowFailure(FailedFilesText(1, std::filesystem::path(m_sOutputPath).filename().u16string()));
  } else if (!outcome.failedPages.empty()) {
    ShowFailure(FailedPagesText(static_cast<int>(outcome.failedPages.size()),
                                std::filesystem::path(outcome.failedPages.front()).filename().u16string()));
  } else {
    Close(successCode);
  }
}

void CExportWindow::FinishEachExport() {
  const QString failure = m_run.FailureText();
  if (failure.isEmpty()) {
    Close(1);
    return;
  }
  ShowFailure(failure);
}

LRESULT CExportWindow::HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  switch (uMsg) {
    case kBatchItemMessage: OnItemDone(wParam); return 0;
    case kBatchDoneMessage:
      if (m_run.ShareDone(wParam)) FinishEachExport();
      return 0;
    case kMsgExportProgress: SetProgress(static_cast<int>(wParam)); return 0;
    case kMsgExportFinished:
      // The join makes the writer's last store to m_outcome visible before it is read without a
      // lock.
      if (m_writeThread.joinable()) m_writeThread.join();
      OnWriterDone(m_outcome);
      return 0;
    case dui::WM_CLOSE:
      // The pool's items and shares belong to the window: it stays until they reported back.
      if (m_run.IsRunning()) return 0;
      break;
    default: break;
  }
  return CPlainDialog::HandleDialogMessage(uMsg, wParam, lParam, bHandled);
}
