// The report's wait window: the busy ring and "please wait".
#include "report_wait_wnd.h"

QString CReportWaitWnd::GetWindowClassName() const { return QStringLiteral("UIWaitWnd"); }
QString CReportWaitWnd::GetSkinFolder() { return QStringLiteral("skin/"); }
QString CReportWaitWnd::GetSkinFile() { return QStringLiteral("DlgChangeOneModal.xml"); }

// Sets the text at run time, so the skin needs no translation of it. Either control may be missing
// from the skin; the window then opens without that part.
void CReportWaitWnd::InitWindow() {
  if (dui::CControlUI* tip = m_pm.FindControl(QStringLiteral("process_tip"))) tip->SetText(QStringLiteral("请稍候..."));
  if (dui::CControlUI* line = m_pm.FindControl(QStringLiteral("Change_One"))) line->SetVisible(true);
}
