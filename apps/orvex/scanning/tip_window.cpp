// The snapshot tip: its skin, and the timer that closes it.
#include "tip_window.h"

namespace {
// The window-init notification arms a timer, and its tick closes the dialog with result 1;
// clearing bHandled passes other messages on.
constexpr UINT CS_DBLCLKS = 0x0008;
}

CTipWindow::CTipWindow(const QString& skinFile) : CPlainDialog(QStringLiteral("skin/"), skinFile) {}

CTipWindow::~CTipWindow() {
  // The timer belongs to the window handle, so without one there is nothing to kill.
  if (GetHWND()) dui::KillTimer(GetHWND(), kCloseTimer);
}

QString CTipWindow::GetWindowClassName() const { return QStringLiteral("TipWindow"); }
UINT CTipWindow::GetClassStyle() const { return CS_DBLCLKS; }

void CTipWindow::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) dui::SetTimer(GetHWND(), kCloseTimer, kCloseDelayMs);
}

LRESULT CTipWindow::HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  if (uMsg == dui::WM_TIMER && wParam == kCloseTimer) {
    Close(1);
    return 0;
  }
  bHandled = false;
  return 0;
}
