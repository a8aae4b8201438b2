// The pushed-message window: the text, an optional link and picture, and the buttons the
// message allows; its check box stops further prompts for that version or news item.
#pragma once

#include "foundation/plain_dialog.h"
#include "online/message_push.h"

class CMsgPushWindow : public CPlainDialog {
 public:
  static constexpr int kUpdateChosen = 1;
  static constexpr int kClosed = 2;

  // skinFile: "MessagePushWindow.xml".
  explicit CMsgPushWindow(const QString& skinFile);

  // Before Create. picture: the message's picture as a local PNG, empty for none.
  void SetMessage(const PushedMessage& message, const QString& picture);
  void Notify(dui::TNotifyUI& msg) override;

 protected:
  QString GetWindowClassName() const override;

 private:
  void InitControls();
  void OnClick(const QString& name);
  void RememberIfAsked();

  PushedMessage m_message;
  QString m_picture;
};

// Gives the settings button "SettingBtn1" the red-dot images of its four states.
void ShowSettingRedDot(dui::CPaintManagerUI& mainWindow);
