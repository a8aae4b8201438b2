// The log-in prompt.
#include "online/force_login_dialog.h"

#include <dui/find_control.h>
#include <program_messages.h>
#include <win/messages.h>

namespace {
// The message leaves room for the icon and the margins of its row.
constexpr int kMessageMargin = 200;
}  // namespace

// Shows the log-in prompt and turns the user's choice into a message for the main window. Either
// button first closes the dialog with its own result, 2 for closing and 1 for logging in, and then
// posts the matching request.
CMsgDialogForceLogin::CMsgDialogForceLogin(const QString& skinFile, HWND mainWindow)
    : CPlainDialog(QStringLiteral("skin/Language_Other/"), skinFile), m_mainWindow(mainWindow) {}

QString CMsgDialogForceLogin::GetWindowClassName() const { return QStringLiteral("MsgDialogForceLogin"); }

void CMsgDialogForceLogin::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    FitMessageWidth();
    return;
  }
  if (msg.sType != QLatin1String(dui::DUI_MSGTYPE_CLICK) || !msg.pSender) return;
  if (msg.pSender->GetName() == u"closebtn") {
    // The request is posted, not sent, so this handler returns before the main window acts on it.
    Close(2);
    win::post_message(m_mainWindow, dui::WM_CLOSE, 0, 0);
  } else if (msg.pSender->GetName() == u"Login_Reg") {
    Close(1);
    win::post_message(m_mainWindow, kMsgOpenLoginPage, 0, 0);
  }
}

void CMsgDialogForceLogin::FitMessageWidth() {
  auto* message = dui::FindControlAs<dui::CControlUI>(m_pm, u"MsgContent");
  if (!message || !message->GetParent()) return;
  // A parent with a fixed width of 600 leaves 400 for the text.
  message->SetFixedWidth(message->GetParent()->GetFixedWidth() - kMessageMargin);
}
