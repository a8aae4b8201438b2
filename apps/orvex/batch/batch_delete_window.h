// CBatchDelWindow: removes the ticked pages from the list, their displayed files to the Trash or
// kept; given one page index it is the confirmation of a single-page delete.
#pragma once

#include <vector>

#include "batch/batch_dialog.h"
#include "foundation/batch_processing.h"

class CBatchDelWindow : public CBatchDialog {
 public:
  // skinFile: "BatchDelDialog.xml".
  CBatchDelWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks = {});

  // The page of a single-page delete; before Create.
  void SetFileList(std::vector<int> indexes) { m_indexes = std::move(indexes); }
  // The choice: true moves the displayed files to the Trash.
  bool ToTrash() const { return m_bToTrash; }

 protected:
  QString GetWindowClassName() const override;
  void OnWindowInit() override;
  void OnClick(const QString& name) override;
  void EnableInput(bool enabled) override;

 private:
  void OnRemove(bool toTrash);
  void EnableCancel(bool enabled);

  BatchProcessingScope m_batchScope;
  std::vector<int> m_indexes;
  bool m_bToTrash = true;
};
