// The help window.
#include "online/help_dialog.h"

#include "online/settings_service_requests.h"

#include <conctrl_ini.h>
#include <controls/shared_controls.h>
#include <device_files.h>
#include <dui/edit.h>
#include <dui/find_control.h>
#include <logger.h>
#include <message_box.h>
#include <program_globals.h>
#include <program_settings.h>
#include <public_data.h>
#include <shell/open.h>
#include <skin_folder.h>
#include <startup.h>
#include <system_functions.h>
#include <text_lookup.h>
#include <win/text.h>

// Runs the help window, from skin choice to the two ways of contact. OnCreate fills in the contact
// address and sizes the window for the device, window init connects the address field, and later
// notifications go to that field before the window's own buttons. The language code is fixed at
// construction because it selects the skin folder.
CHelpDlg::CHelpDlg(std::u16string languageCode) : m_languageCode(std::move(languageCode)) {}

QString CHelpDlg::GetWindowClassName() const { return QStringLiteral("CHelpDlg"); }
QString CHelpDlg::GetSkinFolder() { return SkinFolderOfLanguage(m_languageCode); }
QString CHelpDlg::GetSkinFile() { return QStringLiteral("MainHelp.xml"); }

dui::CControlUI* CHelpDlg::CreateControl(const QString& className) { return CreateSharedControl(className); }

std::u16string CHelpDlg::ContactAddress() {
  // The device flag picks the settings key, so the label, the mail and the fallback message show
  // the same address.
  return win::utf8_to_utf16(program_settings::text(program_settings::kSupport, g_bOverseasDevice
                                                                                   ? program_settings::kEMailOverseas
                                                                                   : program_settings::kEMailDomestic));
}

LRESULT CHelpDlg::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
  // The base class builds the controls from the skin, so lookups and resizing have to follow it; a
  // non-zero result ends the set-up here.
  const LRESULT result = WindowImplBase::OnCreate(uMsg, wParam, lParam, bHandled);
  if (result != 0) return result;
  CPublicData::ApplyDeviceUILimit(u"MainHelp.xml", &m_pm, &g_vecDeviceUILimit);
  if (auto* label = dui::FindControlAs<dui::CControlUI>(m_pm, u"edtSupportEMail"))
    label->SetText(TranslateText(QStringLiteral("我们的邮箱：")) + QString::fromStdU16String(ContactAddress()));
  auto* addressArea = dui::FindControlAs<dui::CControlUI>(m_pm, u"verEmailInput");
  if (addressArea) addressArea->SetVisible(g_bOverseasDevice != 0);
  // A skin without the area is treated like a hidden one. With an initial height of 600 the client
  // area becomes 380.
  if (!addressArea || !addressArea->IsVisible()) {
    const SIZE size = m_pm.GetInitSize();
    ResizeClient(size.cx, size.cy - kAddressAreaHeight);
  }
  return result;
}

void CHelpDlg::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    // The field and its button are attached at window init, once the skin's controls exist.
    m_address.Attach(dui::FindControlAs<dui::CEditUI>(m_pm, u"edtEMail"),
                     dui::FindControlAs<dui::CControlUI>(m_pm, u"btnOk"));
    return;
  }
  // A notification the field reports as handled stops here and never reaches ClickEvent.
  if (m_address.Notify(msg)) return;
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK)) ClickEvent(msg);
}

void CHelpDlg::ClickEvent(dui::TNotifyUI& msg) {
  if (!msg.pSender) return;
  const QString name = msg.pSender->GetName();
  if (name == u"btnOk") {
    SendAddress();
  } else if (name == u"closebtn") {
    Close(1);
  } else if (name == u"conBtnContactATechnician") {
    ContactTechnician();
  } else if (name == u"conBtnGetInstructions") {
    OpenOnlineHelpOrSay(GetHWND(), 0);
  }
}

void CHelpDlg::ContactTechnician() {
  const std::u16string address = ContactAddress();
  if (shell::ComposeEMail(address)) return;
  // Without a mail program the user gets the address to copy.
  DuiMessageBox(nullptr, TranslateText(QStringLiteral("请发送邮件至：")) + QString::fromStdU16String(address),
                QString(), 0, 0, 0);
  g_logger.LogError("[%s--%d] open e-mail failed. err = %d", "CHelpDlg::ClickEvent", __LINE__, 0);
}

void CHelpDlg::SendAddress() {
  // The address is stored in the global and the ini file before the request, which takes no
  // address argument. It therefore stays stored when the request fails, and the window remains
  // open for another try.
  g_strTrainingEMail = m_address.Address();
  g_conctrlIni.SetString(u"SettingInfo", u"TrainningEMail", g_strTrainingEMail);
  if (UpdateTrainningEMail(3)) {
    Close(1);
    return;
  }
  DuiMessageBox(nullptr, QStringLiteral("网络异常，请确保网络正常运行后再试！"), QString(), 0, 0, 0);
}
