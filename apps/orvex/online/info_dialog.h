// The file information window of one page: pixel size, last change time and file size.
#pragma once

#include "foundation/plain_dialog.h"

namespace dui {
class CLabelUI;
}

class CInfoDialog : public CPlainDialog {
 public:
  // skinFile: "InformationDialog.xml". The opener passes its window to Create as the parent.
  explicit CInfoDialog(const QString& skinFile);

  // The page file shown; set before Create.
  void SetFilePath(const QString& filePath);
  void Notify(dui::TNotifyUI& msg) override;

 protected:
  QString GetWindowClassName() const override;

 private:
  void InitWindow();

  QString m_filePath;
  dui::CLabelUI* m_width = nullptr;
  dui::CLabelUI* m_height = nullptr;
  dui::CLabelUI* m_updateTime = nullptr;
  dui::CLabelUI* m_fileSize = nullptr;
};
