// The pushed-message window.
#include "online/msg_push_window.h"

#include <conctrl_ini.h>
#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <shell/open.h>
#include <win/text.h>

// Shows one pushed message and turns the user's clicks into a close code, an opened link or a
// remembered "do not ask again". SetMessage has to run before the window is created, because
// Notify fills the controls from the stored message as soon as the window-init notification
// arrives. From then on Notify hands clicks to OnClick by control name. ShowSettingRedDot stands
// apart: it works on the paint manager it is given, not on this window.
CMsgPushWindow::CMsgPushWindow(const QString& skinFile)
    : CPlainDialog(QStringLiteral("skin/Language_Other/"), skinFile) {}

QString CMsgPushWindow::GetWindowClassName() const { return QStringLiteral("MsgPushWindow"); }

void CMsgPushWindow::SetMessage(const PushedMessage& message, const QString& picture) {
  m_message = message;
  m_picture = picture;
}

void CMsgPushWindow::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT))
    InitControls();
  else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK) && msg.pSender)
    OnClick(msg.pSender->GetName());
}

// Looks each control up by name and skips those the skin lacks, so a skin may leave some out. It
// reads m_message and m_picture once; a later SetMessage would not change what is shown.
void CMsgPushWindow::InitControls() {
  auto find = [this](const char16_t* name) { return dui::FindControlAs<dui::CControlUI>(m_pm, name); };
  if (auto* content = find(u"MsgContent")) content->SetText(QString::fromStdU16String(m_message.msg));
  if (auto* link = dui::FindControlAs<dui::CLabelUI>(m_pm, u"Link")) {
    if (m_message.href_link.empty()) {
      link->SetVisible(false);
    } else {
      link->SetText(QString::fromStdU16String(m_message.href_text));
      // The red of the message link, opaque.
      link->SetTextColor(0xFFFF3030);
    }
  }
  const PushButtons buttons = PushButtonsFor(m_message);
  const struct {
    const char16_t* name;
    bool visible;
  } shown[] = {{u"OkButton", buttons.ok},
               {u"UpdateButton", buttons.update},
               {u"CancelButton", buttons.cancel},
               {u"PromptCheckBox", buttons.prompt}};
  for (const auto& one : shown) {
    if (auto* control = find(one.name)) control->SetVisible(one.visible);
  }
  // Without a picture the whole PicInfo block is hidden; with one, only the background of
  // PicInfo_Label changes.
  if (m_picture.isEmpty()) {
    if (auto* picture = find(u"PicInfo")) picture->SetVisible(false);
  } else if (auto* label = find(u"PicInfo_Label")) {
    label->SetBkImage(m_picture);
  }
}

void CMsgPushWindow::OnClick(const QString& name) {
  // The check box counts on these three ways out only. Choosing the update closes without
  // recording anything, and the link leaves the window open.
  if (name == u"closebtn" || name == u"OkButton" || name == u"CancelButton") {
    RememberIfAsked();
    Close(kClosed);
  } else if (name == u"UpdateButton") {
    Close(kUpdateChosen);
  } else if (name == u"Link" && IsWebAddress(m_message.href_link)) {
    // Only web addresses: a server text never reaches the desktop as a file or a command.
    shell::OpenWithDefaultApplication(win::utf8_to_utf16(m_message.href_link));
  }
}

void CMsgPushWindow::RememberIfAsked() {
  auto* prompt = dui::FindControlAs<dui::COptionUI>(m_pm, u"PromptCheckBox");
  // A hidden check box is ignored even if selected, so a message that does not offer the choice
  // cannot add an entry.
  if (!prompt || !prompt->IsVisible() || !prompt->IsSelected()) return;
  const char16_t* key = PushListKey(m_message);
  const std::u16string list = g_conctrlIni.GetString(kPushSection, key, u"");
  // Entries are appended, each with a leading "&": an empty list becomes "&A", then "&A&B".
  // Earlier entries have to be carried over because SetString writes the whole value.
  g_conctrlIni.SetString(kPushSection, key, list + u"&" + PushListEntry(m_message));
}

void ShowSettingRedDot(dui::CPaintManagerUI& mainWindow) {
  auto* button = dui::FindControlAs<dui::CButtonUI>(mainWindow, u"SettingBtn1");
  if (!button) return;
  // The four states are 44 by 40 cells stacked in one image, so each source rectangle starts 40
  // lower than the one before.
  button->SetNormalImage(QStringLiteral("file='../scanner_setting_red_dot.png'  source='0,0,44,40'"));
  button->SetHotImage(QStringLiteral("file='../scanner_setting_red_dot.png' source='0,40,44,80'"));
  button->SetPushedImage(QStringLiteral("file='../scanner_setting_red_dot.png' source='0,80,44,120'"));
  button->SetDisabledImage(QStringLiteral("file='../scanner_setting_red_dot.png' source='0,120,44,160'"));
}
