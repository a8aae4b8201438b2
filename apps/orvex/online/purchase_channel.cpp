// The purchase-channel survey and its e-mail window.
#include "online/purchase_channel.h"

#include "online/settings_service_requests.h"

#include <conctrl_ini.h>
#include <controls/shared_controls.h>
#include <dui/animation.h>
#include <dui/basic_controls.h>
#include <dui/edit.h>
#include <dui/find_control.h>
#include <message_box.h>
#include <program_globals.h>
#include <program_settings.h>
#include <skin_folder.h>
#include <startup.h>
#include <text_lookup.h>
#include <win/text.h>

namespace {

// Runs a two-step survey: first the purchase channel, then an e-mail address. RunPurchaseSurvey
// shows CPurchaseChannel modally, and its next button opens CEmailInput on top. The close code of
// that second window decides whether the survey ends or the user is back at the channels. Answers
// go to program globals and to the "SettingInfo" section as they are given, so a later cancel does
// not undo them.
constexpr int kSlideStep = 10;
constexpr UINT kSlideIntervalMs = 10;

}  // namespace

CPurchaseChannel::CPurchaseChannel(std::u16string languageCode) : m_languageCode(std::move(languageCode)) {}

QString CPurchaseChannel::GetWindowClassName() const { return QStringLiteral("CPurchaseChannel"); }
QString CPurchaseChannel::GetSkinFolder() { return SkinFolderOfLanguage(m_languageCode); }
QString CPurchaseChannel::GetSkinFile() { return QStringLiteral("PurchaseChannel.xml"); }
dui::CControlUI* CPurchaseChannel::CreateControl(const QString& className) { return CreateSharedControl(className); }

void CPurchaseChannel::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    InitControls();
  } else if (!msg.pSender) {
    return;
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_SELECTCHANGED)) {
    ChooseChannel(msg.pSender->GetName());
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK) && msg.pSender->GetName() == u"btnNext") {
    OpenEMailWindow();
  }
}

// The next button stays disabled until ChooseChannel has a channel. The timer started here drives
// SlideIn.
void CPurchaseChannel::InitControls() {
  if (auto* next = dui::FindControlAs<dui::CControlUI>(m_pm, u"btnNext")) next->SetEnabled(false);
  if (auto* detail = dui::FindControlAs<dui::CControlUI>(m_pm, u"verDetail")) detail->SetVisible(true);
  dui::SetTimer(GetHWND(), kSlideTimer, kSlideIntervalMs);
}

// Only the slide timer is consumed; for other messages bHandled stays false so that they get their
// normal handling.
LRESULT CPurchaseChannel::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  bHandled = false;
  if (uMsg == dui::WM_TIMER && wParam == kSlideTimer) {
    SlideIn();
    bHandled = true;
  }
  return 0;
}

void CPurchaseChannel::SlideIn() {
  auto* layout = dui::FindControlAs<dui::CControlUI>(m_pm, u"AnimLayoutBk");
  // Without the layout there is nothing to move, so the timer is stopped rather than left ticking.
  if (!layout) {
    dui::KillTimer(GetHWND(), kSlideTimer);
    return;
  }
  RECT padding = layout->GetPadding();
  padding.top -= kSlideStep;
  // The step that would reach 0 or less ends the slide and is not applied: a top padding of 25
  // goes to 15, then 5, and rests there.
  if (padding.top <= 0) {
    dui::KillTimer(GetHWND(), kSlideTimer);
    return;
  }
  layout->SetPadding(padding);
}

void CPurchaseChannel::ChooseChannel(const QString& sender) {
  const struct {
    const char16_t* name;
    std::uint8_t channel;
  } channels[] = {{u"channel_amz", 1}, {u"channel_tavo", 3}, {u"channel_indie", 2}, {u"channel_other", 4}};
  // A sender outside the table leaves m_channel unchanged. With no channel chosen yet, the test
  // below returns before anything is enabled or saved.
  for (const auto& one : channels) {
    if (sender == one.name) m_channel = one.channel;
  }
  if (m_channel == 0) return;
  // Each choice is saved at once, and choosing another channel overwrites it.
  if (auto* next = dui::FindControlAs<dui::CControlUI>(m_pm, u"btnNext")) next->SetEnabled(true);
  g_nPurchaseChannel = m_channel;
  g_conctrlIni.SetInt(u"SettingInfo", u"PurchaseChannel", m_channel);
}

void CPurchaseChannel::OpenEMailWindow() {
  CEmailInput eMail(m_languageCode);
  // If the e-mail window cannot be created, the survey stays open and the user can press next
  // again.
  if (!eMail.Create(GetHWND(), QStringLiteral("Purchase Channel"), dui::UI_WNDSTYLE_DIALOG, 0)) return;
  eMail.CenterWindow();
  // Only kBack returns to the channels; sending, skipping or any other close code ends the survey
  // as well.
  if (static_cast<int>(eMail.ShowModal()) != CEmailInput::kBack) Close(1);
}

CEmailInput::CEmailInput(std::u16string languageCode) : m_languageCode(std::move(languageCode)) {}

QString CEmailInput::GetWindowClassName() const { return QStringLiteral("EMailInput"); }
QString CEmailInput::GetSkinFolder() { return SkinFolderOfLanguage(m_languageCode); }
QString CEmailInput::GetSkinFile() { return QStringLiteral("Email_Input.xml"); }
dui::CControlUI* CEmailInput::CreateControl(const QString& className) { return CreateSharedControl(className); }

// The window-init notification is handled first because it attaches the address field that the
// later branches rely on.
void CEmailInput::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    InitControls();
    return;
  }
  // The address field sees each notification before the buttons do and keeps the text and focus
  // changes of its edit; only clicks go further.
  if (!msg.pSender || m_address.Notify(msg) || msg.sType != QLatin1String(dui::DUI_MSGTYPE_CLICK)) return;
  const QString name = msg.pSender->GetName();
  if (name == u"btnOk") {
    Send();
  } else if (name == u"btnIgnore") {
    // Skipping is recorded both in the running program and in the settings file.
    g_nUpdateTrainning = 1;
    g_conctrlIni.SetInt(u"SettingInfo", u"UpdateTrainning", 1);
    Close(kSkipped);
  } else if (name == u"btnBack" || name == u"btnBack1") {
    Close(kBack);
  }
}

void CEmailInput::InitControls() {
  const std::string support = program_settings::text(program_settings::kSupport, program_settings::kEMailOverseas);
  if (auto* label = dui::FindControlAs<dui::CControlUI>(m_pm, u"edtSupportEMail"))
    label->SetText(TranslateText(QStringLiteral("我们的邮箱：")) + QString::fromStdString(support));
  // The OK button is handed over as the send button, so the field enables it as the address
  // becomes valid.
  m_address.Attach(dui::FindControlAs<dui::CEditUI>(m_pm, u"edtEmail"),
                   dui::FindControlAs<dui::CControlUI>(m_pm, u"btnOk"));
  if (auto* layout = dui::FindControlAs<dui::CAnimLayoutUI>(m_pm, u"AnimLayoutBk")) layout->StartEffect();
}

void CEmailInput::Send() {
  // The address is stored before the request, which is not given it as an argument. It therefore
  // outlasts a failed request, and Attach shows it when the window is opened again.
  g_strTrainingEMail = m_address.Address();
  g_conctrlIni.SetString(u"SettingInfo", u"TrainningEMail", g_strTrainingEMail);
  if (UpdateTrainningEMail(4)) {
    Close(kAccepted);
    return;
  }
  // On failure the window stays open with the button enabled, so the user can try again.
  DuiMessageBox(nullptr, QStringLiteral("网络异常，请确保网络正常运行后再试！"), QString(), 0, 0, 0);
  if (auto* ok = dui::FindControlAs<dui::CControlUI>(m_pm, u"btnOk")) ok->SetEnabled(true);
}

// Blocks until the survey is closed and returns nothing; the chosen channel is found in
// g_nPurchaseChannel.
void RunPurchaseSurvey() {
  CPurchaseChannel survey(g_strLanguageCode);
  if (!survey.Create(nullptr, QString(), dui::UI_WNDSTYLE_FRAME, 0)) return;
  survey.CenterWindow();
  survey.ShowModal();
}
