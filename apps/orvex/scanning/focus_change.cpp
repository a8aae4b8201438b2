// The focus wait popup and how its openers open and close it.
#include "scanning/focus_change.h"

#include <chrono>
#include <thread>

namespace {
// Shows a popup above the preview window and takes it down again. The caller's unique_ptr owns it:
// opening first closes an earlier popup, and a failed Create leaves the pointer empty. Closing
// stops the ring timer while the window still exists, sends WM_CLOSE and then destroys the object.
constexpr UINT kClassStyleDoubleClicks = 0x0008;
}

CFocusChange::CFocusChange(const QString& skinFile) : CPlainDialog(QStringLiteral("skin/Language_Other/"), skinFile) {
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

QString CFocusChange::GetWindowClassName() const { return QStringLiteral("WaitDialogUI"); }
UINT CFocusChange::GetClassStyle() const { return kClassStyleDoubleClicks; }
// Does nothing, since the unique_ptr frees the object; deleting it here would free it twice.
void CFocusChange::OnFinalMessage(HWND) {}

void CFocusChange::StopRing() {
  if (GetHWND()) dui::KillTimer(GetHWND(), kRingTimer);
}

LRESULT CFocusChange::HandleDialogMessage(UINT uMsg, WPARAM, LPARAM, bool& bHandled) {
  // Covers a close that does not come through CloseFocusChange; the message stays unhandled so
  // that normal closing goes on.
  if (uMsg == dui::WM_CLOSE) StopRing();
  bHandled = false;
  return 0;
}

void CFocusChange::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK) && msg.pSender && msg.pSender->GetName() == u"closebtn")
    Close(dui::IDCANCEL);
}

void OpenFocusChange(std::unique_ptr<CFocusChange>& popup, HWND previewWindow) {
  CloseFocusChange(popup);
  popup = std::make_unique<CFocusChange>(QStringLiteral("FocusChange.xml"));
  if (!popup->Create(previewWindow, QString(), dui::WS_POPUP | dui::WS_VISIBLE | dui::UI_WNDSTYLE_DIALOG, 0)) {
    popup.reset();
    return;
  }
  popup->CenterWindow();
  popup->ShowWindow(true, true);
}

void CloseFocusChange(std::unique_ptr<CFocusChange>& popup) {
  if (!popup) return;
  popup->StopRing();
  if (popup->GetHWND()) popup->SendMessage(dui::WM_CLOSE);
  popup.reset();
}
