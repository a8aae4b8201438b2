// The wait dialog.
#include "wait_dialog.h"

#include <dui/control.h>

#include <chrono>
#include <thread>

namespace {
// Gives the wait window its class name, style and close button, and lets its owner recolour it and
// measure its height.
constexpr UINT CS_DBLCLKS = 0x0008;
}

CWaitDialog::CWaitDialog(const QString& skinFile) : CPlainDialog(QStringLiteral("skin/Language_Other/"), skinFile) {
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

QString CWaitDialog::GetWindowClassName() const { return QStringLiteral("WaitDialogUI"); }
UINT CWaitDialog::GetClassStyle() const { return CS_DBLCLKS; }
void CWaitDialog::OnFinalMessage(HWND) {}

int CWaitDialog::GetWindowHeight() const {
  const RECT rc = GetWindowRect();
  // The bottom edge is exclusive, so the difference is the height: top 100 and bottom 340 give
  // 240.
  return rc.bottom - rc.top;
}

void CWaitDialog::SetBackgroundColor(DWORD color) {
  // A skin may lack either control; the one that is missing is passed over.
  if (dui::CControlUI* background = m_pm.FindControl(QStringLiteral("background"))) {
    background->SetBkImage(QString());
    background->SetBkColor(color);
    background->NeedUpdate();
  }
  if (dui::CControlUI* top = m_pm.FindControl(QStringLiteral("TopVerLayout"))) top->SetBkColor(color);
}

void CWaitDialog::Notify(dui::TNotifyUI& msg) {
  // The sender is tested before its name is read; other notifications are ignored here.
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK) && msg.pSender && msg.pSender->GetName() == u"closebtn")
    Close(dui::IDCANCEL);
}
