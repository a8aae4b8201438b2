// The options dialog's notifications: which page a selector shows, and the e-mail edit.
#include "foundation/email_rule.h"
#include "foundation/logger.h"
#include "foundation/program_globals.h"
#include "foundation/startup.h"
#include "foundation/system_functions.h"
#include "foundation/text_lookup.h"
#include "settings_dialog.h"
#include "settings_update.h"

#include <dui/basic_controls.h>
#include <dui/edit.h>
#include <dui/find_control.h>
#include <dui/list.h>

#include <chrono>

namespace {

constexpr DWORD kStoredAddressColour = 0xFFA9ABB3;
constexpr DWORD kTypingColour = 0xFF000000;
constexpr DWORD kLeftAddressColour = 0xFFAAABB0;
// How long a page switch waits for a running update check.
constexpr std::chrono::milliseconds kCheckWait{300};

// Serves both as the shown text and as the value OnEMailFocus compares with, so the two must come
// from the same place.
QString EMailPlaceholder() { return TranslateText(QStringLiteral("请输入邮箱地址")); }

// Edits take their colour through the attribute: that also recolours the native field.
void SetEditColour(dui::CEditUI* edit, DWORD colour) {
  // Pads to eight hex digits, alpha first: 0xFF000000 becomes "#ff000000". Without the padding, a
  // colour with a small alpha would lose its leading zeros.
  edit->SetAttribute(QStringLiteral("textcolor"), QStringLiteral("#%1").arg(colour, 8, 16, QLatin1Char('0')));
}

}  // namespace

// What ShowPage does with the two update panels: hide both, show the idle one alone, or leave them
// as they are.
enum class UpdatePanels {
  kHide,
  kShowIdle,
  kLeave
};

// One row ties a selector to its group, its page and the work done on entry. The handler may be
// null for a page that needs no preparation.
struct CSettingDialogUnfinished::PageRow {
  const char16_t* selector;
  const char16_t* group;
  const char16_t* page;
  UpdatePanels panels;
  // The software, language and e-mail selectors stay put while an update downloads.
  bool isLockedByUpdate;
  // Makes ShowPage also hide the smart-cut page, which has no row of its own and is therefore
  // missed by the pass over the table.
  bool hidesScannerPages;
  void (CSettingDialogUnfinished::*enter)();
};

// Rows are checked in this order.
const CSettingDialogUnfinished::PageRow CSettingDialogUnfinished::kPageRows[] = {
    {u"Settings_System_SoftwareVersion", u"Settings_System", u"Set_System_SoftwareVersion", UpdatePanels::kShowIdle,
     true, false, &CSettingDialogUnfinished::EnterSoftwarePage},
    {u"Settings_System_LanguageSet", u"Settings_System", u"Set_System_LanguageSet", UpdatePanels::kHide, true, false,
     &CSettingDialogUnfinished::EnterLanguagePage},
    {u"Settings_System_HelpUpdate", u"Settings_System", u"Set_System_Help", UpdatePanels::kHide, true, false,
     &CSettingDialogUnfinished::EnterEMailPage},
    {u"Settings_System_Privacy", u"Settings_System", u"Set_System_Privacy", UpdatePanels::kLeave, false, false,
     nullptr},
    {u"Settings_Scanner_FrequencySet", u"Settings_Scanner", u"Set_Scanner_FrequencySet", UpdatePanels::kHide, false,
     true, nullptr},
    {u"Settings_System_PicStorageType", u"Settings_Scanner", u"Set_System_PicStorageType", UpdatePanels::kLeave, false,
     true, nullptr},
    {u"Settings_Scanner_Path", u"Settings_Scanner", u"Set_Saving_Path", UpdatePanels::kHide, false, true, nullptr},
    {u"Settings_Scanner_DPI", u"Settings_Scanner", u"Set_Scanner_DPI", UpdatePanels::kHide, false, true, nullptr},
};

// Routes by message type first, then by sender. A message without a sender gets an empty name and
// matches no row or edit; window-init does not look at the name.
void CSettingDialogUnfinished::Notify(dui::TNotifyUI& msg) {
  const QString name = msg.pSender ? msg.pSender->GetName() : QString();
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    InitWindow();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK)) {
    OnClick(name);
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_SELECTCHANGED)) {
    OnSelectChanged(name);
  } else if (name == u"edtEmail" && msg.sType == QLatin1String(dui::DUI_MSGTYPE_TEXTCHANGED)) {
    OnEMailTextChanged();
  } else if (name == u"edtEmail" && msg.sType == QLatin1String(dui::DUI_MSGTYPE_SETFOCUS)) {
    OnEMailFocus(true);
  } else if (name == u"edtEmail" && msg.sType == QLatin1String(dui::DUI_MSGTYPE_KILLFOCUS)) {
    OnEMailFocus(false);
  }
}

void CSettingDialogUnfinished::OnSelectChanged(const QString& name) {
  // This option sends the same notification as the page selectors but only switches network use,
  // so it is handled before the table.
  if (name == u"AllowNetRequest") {
    OnAllowNetRequest();
    return;
  }
  for (const PageRow& row : kPageRows) {
    if (name != row.selector) continue;
    if (row.isLockedByUpdate) {
      // Leaving here keeps the current page, with its progress bar, in place while the download
      // runs.
      if (m_isUpdating) return;
      if (m_checkThread) {
        // The wait is bounded and its outcome ignored, so a slow check holds the dialog up only
        // briefly and the page changes anyway.
        m_checkThread->WaitFor(kCheckWait);
        m_isChecking = false;
      }
    }
    ShowPage(row);
    // Runs after ShowPage because EnterEMailPage does nothing while its edit is invisible.
    if (row.enter) (this->*row.enter)();
    return;
  }
}

void CSettingDialogUnfinished::ShowPage(const PageRow& row) {
  if (auto* group = Option(row.group)) group->Selected(true, false);
  if (auto* selector = Option(row.selector)) selector->Selected(true, false);
  if (row.panels == UpdatePanels::kHide) {
    ShowControl(m_idlePanel, false);
    ShowControl(m_downloadPanel, false);
  } else if (row.panels == UpdatePanels::kShowIdle) {
    ShowUpdatePanels(false);
  }
  if (row.hidesScannerPages) {
    for (const char* page : {"Set_Scanner_FrequencySet", "Set_Scanner_Page_Smart_Cut"})
      ShowControl(QString::fromLatin1(page), false);
  }
  // This pass hides the chosen row's page as well, so showing it has to come last.
  for (const PageRow& other : kPageRows) ShowControl(QString::fromUtf16(other.page), false);
  ShowControl(QString::fromUtf16(row.page), true);
}

void CSettingDialogUnfinished::EnterSoftwarePage() {
  // Must be set before CheckUpdate, which starts no check while the flag is clear.
  m_isChecking = true;
  // Needs both the user's permission and a working connection. Otherwise the page shows the
  // installed version and disables the update button.
  if (g_nAllowNetwork && CheckNetworkConnectionStatus()) {
    g_logger.LogInfo("[%s--%d]Call CheckUpdate On event_selectchanged", "CSettingDialogUnfinished::Notify", __LINE__);
    CheckUpdate();
    return;
  }
  g_logger.LogInfo("[%s--%d]b_IsCheckSoftwareUpdate:%d", "CSettingDialogUnfinished::Notify", __LINE__, 0);
  if (m_versionText) m_versionText->SetText(QString::fromStdU16String(CurrentVersionText()));
  if (m_updateButton) m_updateButton->SetEnabled(false);
}

void CSettingDialogUnfinished::CheckUpdate() {
  // For this family sold abroad no check is started: the current version becomes the shown text
  // straight away.
  if (GetDeviceFamily(g_deviceId) == 8 && g_bOverseasDevice) {
    SetShownVersionText(CurrentVersionText());
    if (m_versionText) m_versionText->SetText(QString::fromStdU16String(GetShownVersionText()));
    return;
  }
  if (!m_isChecking) return;
  if (m_versionText) m_versionText->SetText(TranslateText(QStringLiteral("正在检测是否需要更新...")));
  if (m_updateButton) m_updateButton->SetEnabled(false);
  // Kept so that OnSelectChanged can wait for the check. Its end is reported to the window by
  // kMsgUpdateCheckDone, and OnUpdateCheckDone then replaces the waiting text.
  m_checkThread = StartUpdateJudge(GetHWND());
}

// Selects the language in use again on each visit, so a choice made earlier but not applied is
// dropped.
void CSettingDialogUnfinished::EnterLanguagePage() {
  if (!m_languageCombo) return;
  for (std::size_t i = 0; i < g_vecLanguageCodes.size(); ++i) {
    if (g_vecLanguageCodes[i] == g_strLanguageCode) m_languageCombo->SelectItem(static_cast<int>(i), false, false);
  }
}

void CSettingDialogUnfinished::EnterEMailPage() {
  if (!m_eMailEdit || !m_eMailEdit->IsVisible()) return;
  if (g_strTrainingEMail.empty()) {
    m_eMailEdit->SetText(EMailPlaceholder());
  } else {
    m_eMailEdit->SetText(QString::fromStdU16String(g_strTrainingEMail));
    SetEditColour(m_eMailEdit, kStoredAddressColour);
  }
}

// Takes effect at once and is stored at once; EnterSoftwarePage reads the new value on its next
// visit.
void CSettingDialogUnfinished::OnAllowNetRequest() {
  auto* allow = Option(u"AllowNetRequest");
  if (!allow) return;
  g_nAllowNetwork = allow->IsSelected() ? 1 : 0;
  g_conctrlIni.SetInt(u"SettingInfo", u"AllowNetwork", g_nAllowNetwork);
}

void CSettingDialogUnfinished::OnEMailTextChanged() {
  if (m_eMailEdit && m_eMailButton)
    m_eMailButton->SetEnabled(IsValidEMailAddress(m_eMailEdit->GetText().toStdU16String()));
}

// Gaining focus clears the placeholder and turns the text to the typing colour. Losing it brings
// the placeholder back into an empty edit and greys an address equal to the stored one. An edited
// address that is not stored yet matches neither case and keeps the typing colour.
void CSettingDialogUnfinished::OnEMailFocus(bool hasFocus) {
  if (!m_eMailEdit) return;
  const QString text = m_eMailEdit->GetText();
  if (hasFocus) {
    if (text == EMailPlaceholder()) m_eMailEdit->SetText(QString());
    SetEditColour(m_eMailEdit, kTypingColour);
  } else if (text.isEmpty()) {
    m_eMailEdit->SetText(EMailPlaceholder());
    SetEditColour(m_eMailEdit, kLeftAddressColour);
  } else if (text.toStdU16String() == g_strTrainingEMail) {
    SetEditColour(m_eMailEdit, kLeftAddressColour);
  }
}
