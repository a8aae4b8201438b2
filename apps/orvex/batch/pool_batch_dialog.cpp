// Batch tools on the batch pool.
#include "batch/pool_batch_dialog.h"

CPoolBatchDialog::CPoolBatchDialog(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks)
    : CBatchDialog(std::move(skinFile), owner, std::move(hooks), Completion::kWorkerMessage) {}

LRESULT CPoolBatchDialog::HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  switch (uMsg) {
    case kBatchItemMessage: OnPoolItemDone(reinterpret_cast<void*>(wParam)); return 0;
    case kBatchDoneMessage:
      if (m_pool.OnShareDone(wParam)) OnPoolFinished(m_bCloseRequested);
      return 0;
    case dui::WM_CLOSE:
      // A close during the run stops the items not yet begun; the last share's message closes.
      if (m_pool.IsRunning()) {
        m_bCloseRequested = true;
        m_pool.RequestStop();
        return 0;
      }
      m_pool.Clear();
      break;
    default: break;
  }
  return CBatchDialog::HandleDialogMessage(uMsg, wParam, lParam, bHandled);
}
