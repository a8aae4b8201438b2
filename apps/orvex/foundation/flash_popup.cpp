// The flash tip. It closes through a timer of its own window: a tip destroyed earlier takes
// the timer with it, so nothing is ever posted to a window that is gone.
#include "flash_popup.h"

QString CFlashPopup::GetWindowClassName() const { return QStringLiteral("FlashPopup"); }
QString CFlashPopup::GetSkinFolder() { return QStringLiteral("skin/Language_Other/"); }
QString CFlashPopup::GetSkinFile() { return QStringLiteral("FlashPopup.xml"); }

void CFlashPopup::SetContent(int delaySeconds, int animationKind, const QString& image, const QString& text) {
  m_delaySeconds = delaySeconds;
  m_animationKind = animationKind;
  m_image = image;
  m_text = text;
}

dui::CControlUI* CFlashPopup::CreateControl(const QString& className) {
  if (className.compare(QLatin1String("AnimLayout"), Qt::CaseInsensitive) == 0) return new dui::CAnimLayoutUI;
  return nullptr;
}

void CFlashPopup::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) OnWindowInit();
}

void CFlashPopup::OnWindowInit() {
  m_pBackground = dynamic_cast<dui::CAnimLayoutUI*>(m_pm.FindControl(QStringLiteral("AnimLayoutBk")));
  m_pText = m_pm.FindControl(QStringLiteral("TextTip"));
  if (m_pText) m_pText->SetText(m_text);
  if (m_pBackground) m_pBackground->SetBkImage(m_image);
  if (m_delaySeconds > 0)
    dui::SetTimer(GetHWND(), kCloseTimer, static_cast<UINT>(m_delaySeconds) * 1000);
  else
    PostMessage(dui::WM_CLOSE);
  if (m_pBackground) m_pBackground->StartEffect(m_animationKind);
}

LRESULT CFlashPopup::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  bHandled = uMsg == dui::WM_TIMER && wParam == kCloseTimer;
  if (bHandled) {
    dui::KillTimer(GetHWND(), kCloseTimer);
    PostMessage(dui::WM_CLOSE);
  }
  return 0;
}
