// CBMPWindow: a BMP copy of every ticked JPEG page in a chosen folder; the pages stay as they are.
#pragma once

#include <string>
#include <vector>

#include "batch/batch_dialog.h"

class CBMPWindow : public CBatchDialog {
 public:
  // skinFile: "BMPDialog.xml".
  CBMPWindow(QString skinFile, IBatchToolOwner* owner, BatchToolHooks hooks = {});

 protected:
  QString GetWindowClassName() const override;
  void OnWindowInit() override;
  void OnClick(const QString& name) override;
  void EnableInput(bool enabled) override;

 private:
  void OnStart();
};
