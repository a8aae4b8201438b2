// The aspect popup: skin, choice and closing.
#include "video_window_aspect_popup.h"

#include <QWidget>

namespace {
constexpr DWORD kPopupStyle = dui::WS_POPUP | dui::WS_VISIBLE;
}

CVideoAspectPopup::CVideoAspectPopup(HWND parent)
    : CPlainDialog(QStringLiteral("skin/"), QStringLiteral("videoStyleWithResoluation.xml")), m_parent(parent) {}

QString CVideoAspectPopup::GetWindowClassName() const { return QStringLiteral("VideoAspectPopup"); }

bool CVideoAspectPopup::Open(QWidget* parentWidget, RECT button) {
  if (!Create(m_parent, QString(), kPopupStyle, dui::WS_EX_TOOLWINDOW)) return false;
  // The button rectangle is in parentWidget's coordinates and the popup is placed on the screen.
  // Without a parentWidget the point is (0, 0), which puts the popup at (0, 4).
  const QPoint below = parentWidget ? parentWidget->mapToGlobal(QPoint(button.left, button.bottom)) : QPoint();
  const RECT rc = GetWindowRect();
  SetWindowPos(below.x(), below.y() + 4, rc.right - rc.left, rc.bottom - rc.top);
  ShowWindow(true, true);
  return true;
}

void CVideoAspectPopup::Notify(dui::TNotifyUI& msg) {
  if (msg.sType != QLatin1String(dui::DUI_MSGTYPE_CLICK) || !msg.pSender) return;
  const QString name = msg.pSender->GetName();
  if (name == u"4to3")
    m_choice = 1;
  else if (name == u"16to9")
    m_choice = 2;
  else
    return;
  // m_choice has to be set before closing, because OnFinalMessage reads it; clicks on other
  // controls have returned above and leave the popup open.
  Close(dui::IDOK);
}

LRESULT CVideoAspectPopup::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Clicking anywhere else closes the popup without a choice.
  if (uMsg == dui::WM_NCACTIVATE && wParam == 0) Close(dui::IDCANCEL);
  return CPlainDialog::HandleMessage(uMsg, wParam, lParam);
}

// Runs for both ways of closing, so the parent gets kAspectChosen either way, with 1 for "4to3" or
// 2 for "16to9" in wParam after a choice.
void CVideoAspectPopup::OnFinalMessage(HWND) { dui::PostMessage(m_parent, kAspectChosen, m_choice, 0); }
