// The start-mode chooser window.
#include "start_mode_chooser.h"

#include "skin_folder.h"
#include "text_lookup.h"

#include <dui/basic_controls.h>

#include <QPainter>

// Runs the window in which the user picks how the program starts. Notify reacts to two messages:
// window initialisation sizes and centres the check box, and a click is handed on by the sender's
// name. Both start buttons close the window with 1, so g_nVideoStartMode is what tells video from
// scanning; nothing here sets it back to 0.
int g_nVideoStartMode = 0;

SetupWindow::SetupWindow(std::u16string languageCode) : m_languageCode(std::move(languageCode)) {}

QString SetupWindow::GetWindowClassName() const { return QStringLiteral("SetupWindow"); }
QString SetupWindow::GetSkinFolder() { return SkinFolderOfLanguage(m_languageCode); }
QString SetupWindow::GetSkinFile() { return QStringLiteral("Setup.xml"); }

void SetupWindow::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT))
    FitCheckBox();
  else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK) && msg.pSender)
    OnClick(msg.pSender->GetName());
}

// The check box is as wide as its text in the interface's face, centred in the background.
void SetupWindow::FitCheckBox() {
  dui::CControlUI* checkBox = m_pm.FindControl(QStringLiteral("GotoCheckBox"));
  dui::CControlUI* background = m_pm.FindControl(QStringLiteral("background"));
  if (!checkBox || !background) return;
  const QString face = m_languageCode == u"jpn" ? QStringLiteral("MS Gothic") : QStringLiteral("微软雅黑");
  const int width = GetTextWidth(nullptr, checkBox->GetText(), face, 14, false, false, false) + 24;
  checkBox->SetFixedWidth(width);
  // With a background 400 wide and a box of 160, the left padding is (400 - 160) / 2 = 120; the
  // top padding is 25.
  checkBox->SetPadding(RECT{(background->GetWidth() - width) / 2, 25, 0, 0});
}

void SetupWindow::OnClick(const QString& name) {
  if (name == u"closebtn") {
    dui::PostQuitMessage(0);
  } else if (name == u"Minbtn") {
    SendMessage(dui::WM_SYSCOMMAND, dui::SC_MINIMIZE, 0);
  } else if (name == u"GotoScan") {
    Close(1);
  } else if (name == u"GotoVideo") {
    Close(1);
    g_nVideoStartMode = 1;
  }
}
