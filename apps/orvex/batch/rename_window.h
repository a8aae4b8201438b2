// CRenameWindow: numbered copies of the ticked JPEG pages in a chosen folder; the pages and the
// page list stay as they are.
#pragma once

#include <string>
#include <vector>

#include "batch/batch_dialog.h"
#include "batch/rename_names.h"

class CRenameWindow : public CBatchDialog {
 public:
  // skinFile: "RenameDialog.xml".
  CRenameWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks = {});

 protected:
  QString GetWindowClassName() const override;
  void OnWindowInit() override;
  void OnClick(const QString& name) override;
  void OnOtherNotify(dui::TNotifyUI& msg) override;
  void EnableInput(bool enabled) override;

 private:
  // The fields as typed, after the field rules have put their corrections back.
  RenameFields ReadFields();
  void ShowPreview();
  void OnStart();

  std::vector<std::u16string> m_sources;
};
