// The naming rule window: the user types a name pattern and a digit count and sees the first
// names they would give. Nothing is stored.
#pragma once

#include "foundation/plain_dialog.h"

namespace dui {
class CLabelUI;
}

class CNamingRuleWindow : public CPlainDialog {
 public:
  // skinFile: "ScanRenameDialog.xml".
  explicit CNamingRuleWindow(const QString& skinFile);

  void Notify(dui::TNotifyUI& msg) override;
  // The preview of the current pattern; corrects the digit edit in place and clears a pattern
  // longer than 40 characters.
  QString BuildPreview();

 protected:
  QString GetWindowClassName() const override;

 private:
  QString EditText(const char16_t* name) const;
  void SetEditText(const char16_t* name, const QString& text);
  void ShowPreview();

  dui::CLabelUI* m_previewLabel = nullptr;
};
