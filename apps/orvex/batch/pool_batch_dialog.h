// CPoolBatchDialog: a batch tool that runs on the batch pool. A close during the run leaves the
// items not yet begun and closes once every share has reported; the tool sees each item and the
// end of the run.
#pragma once

#include "batch/batch_dialog.h"
#include "batch/batch_pool_run.h"

class CPoolBatchDialog : public CBatchDialog {
 protected:
  CPoolBatchDialog(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks);

  // One item done (1383), on the UI thread.
  virtual void OnPoolItemDone(void* item) = 0;
  // Every share has reported; stopped when a close asked for it.
  virtual void OnPoolFinished(bool stopped) = 0;

  LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

  BatchPoolRun m_pool;

 private:
  bool m_bCloseRequested = false;
};
