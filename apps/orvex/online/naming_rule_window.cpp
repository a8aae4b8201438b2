// The naming rule window.
#include "naming_rule_window.h"

#include "foundation/conctrl_ini.h"
#include "naming_rule.h"

#include <dui/basic_controls.h>
#include <dui/edit.h>
#include <dui/find_control.h>

namespace {
// Lets the user try out a name pattern and a digit count and shows the resulting names at once.
// Window init looks up the preview label and draws the first preview; after that, a text change in
// either edit rebuilds it. BuildPreview both reads and corrects the edits, so showing a preview
// can change what the user typed.
constexpr qsizetype kLongestPattern = 40;
}  // namespace

CNamingRuleWindow::CNamingRuleWindow(const QString& skinFile)
    : CPlainDialog(QStringLiteral("skin/Language_Other/"), skinFile) {}

QString CNamingRuleWindow::GetWindowClassName() const { return QStringLiteral("UINameSettingDialog"); }

QString CNamingRuleWindow::EditText(const char16_t* name) const {
  const auto* edit = dui::FindControlAs<dui::CEditUI>(m_pm, name);
  return edit ? edit->GetText() : QString();
}

void CNamingRuleWindow::SetEditText(const char16_t* name, const QString& text) {
  if (auto* edit = dui::FindControlAs<dui::CEditUI>(m_pm, name)) edit->SetText(text);
}

QString CNamingRuleWindow::BuildPreview() {
  QString pattern = EditText(u"Rename_Name");
  // The length is in UTF-16 units: 40 are accepted, 41 empty the edit, and the preview then shows
  // bare numbers.
  if (pattern.size() > kLongestPattern) {
    pattern.clear();
    SetEditText(u"Rename_Name", pattern);
  }
  const int typed = ParseProfileInt(EditText(u"Rename_Digit").toStdString());
  const int digits = CorrectedNamingDigits(typed);
  // Writes back only a changed count, so the edit agrees with the preview: a parsed 12 becomes 9,
  // a parsed 0 becomes 1.
  if (digits != typed) SetEditText(u"Rename_Digit", QString::number(digits));
  return QString::fromStdU16String(NamingRulePreview(NamingRulePrefix(pattern.toStdU16String()), digits));
}

void CNamingRuleWindow::ShowPreview() {
  // The label is null until window init has found it, and stays null if the skin has none; then
  // the edits are not corrected either.
  if (m_previewLabel) m_previewLabel->SetText(BuildPreview());
}

void CNamingRuleWindow::Notify(dui::TNotifyUI& msg) {
  const QString name = msg.pSender ? msg.pSender->GetName() : QString();
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    m_previewLabel = dui::FindControlAs<dui::CLabelUI>(m_pm, u"Rename_pic_lable");
    ShowPreview();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_TEXTCHANGED)) {
    if (name == u"Rename_Name" || name == u"Rename_Digit") ShowPreview();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK)) {
    if (name == u"closebtn") {
      Close(dui::IDCANCEL);
    } else if (name == u"RenameCheckButton") {
      // The rule is shown only: the scan window names its captures by its own pattern.
      Close(dui::IDOK);
    }
  }
}
