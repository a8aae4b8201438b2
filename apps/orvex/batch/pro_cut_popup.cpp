// The pro-cut introduction popup.
#include "batch/pro_cut_popup.h"

#include <shell/open.h>

#include "batch/batch_tools.h"
#include "foundation/conctrl_ini.h"
#include "foundation/file_problems.h"
#include "foundation/logger.h"
#include "foundation/message_box.h"
#include "foundation/program_globals.h"
#include "foundation/skin_folder.h"
#include "foundation/startup.h"

namespace {

// Runs a modal introduction for one of two batch tools and resolves and opens that tool's tutorial
// link. ShowToolIntroductionOnce sets the tool kind before it creates the window, because the init
// notification that reaches Notify lays out the panels by that kind. A click on the play button
// takes the address from TutorialLink, hands it to the stored opener and turns a false result into
// a message box.
constexpr char16_t kSettingSection[] = u"SettingInfo";

bool IsWebLink(const std::u16string& link) { return link.rfind(u"https://", 0) == 0 || link.rfind(u"http://", 0) == 0; }

}  // namespace

std::u16string TutorialLink(int from, bool overseas) {
  if (from == CPopProCutDialog::kFromProCut) return overseas ? g_strProCutHelpOverseas : g_strProCutHelpDomestic;
  return overseas ? g_strEdgeClipHelpOverseas : g_strEdgeClipHelpDomestic;
}

bool OpenTutorialLink(const std::u16string& link) {
  if (!IsWebLink(link)) {
    g_logger.LogError("[%s--%d]The tutorial link is no web address", __func__, __LINE__);
    return false;
  }
  return shell::OpenWithDefaultApplication(link);
}

void SayNothingOpened(HWND owner, const std::u16string& link) {
  DuiMessageBox(owner, NothingOpenedText(link), QString(), 0, 0, 0);
}

void OpenTutorialLinkOrSay(HWND owner, const std::u16string& link) {
  if (!OpenTutorialLink(link)) SayNothingOpened(owner, link);
}

CPopProCutDialog::CPopProCutDialog(std::function<bool(const std::u16string& link)> openLink)
    : m_openLink(std::move(openLink)) {
  // Calling an empty std::function throws, so the default opener takes its place here and Notify
  // can call m_openLink without a check.
  if (!m_openLink) m_openLink = OpenTutorialLink;
}

QString CPopProCutDialog::GetWindowClassName() const { return QStringLiteral("PopDialog"); }
QString CPopProCutDialog::GetSkinFolder() { return SkinFolderOfLanguage(g_strLanguageCode); }
QString CPopProCutDialog::GetSkinFile() { return QStringLiteral("popDlgProCut.xml"); }

void CPopProCutDialog::OnWindowInit() {
  if (m_nOpenedFrom == kFromProCut) {
    if (dui::CControlUI* panel = m_pm.FindControl(QStringLiteral("verBatchEdgeClipping"))) panel->SetVisible(false);
    return;
  }
  if (dui::CControlUI* panel = m_pm.FindControl(QStringLiteral("verBatcProCut"))) panel->SetVisible(false);
  const SIZE size = m_pm.GetInitSize();
  // The manager's initial size and the real client area grow by the same amount, so the two stay
  // in step: a 400 by 300 skin becomes 400 by 380.
  m_pm.SetInitSize(size.cx, size.cy + kEdgeClippingExtraHeight);
  ResizeClient(size.cx, size.cy + kEdgeClippingExtraHeight);
}

void CPopProCutDialog::Notify(dui::TNotifyUI& msg) {
  if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) {
    OnWindowInit();
  } else if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_CLICK) && msg.pSender != nullptr) {
    const QString name = msg.pSender->GetName();
    if (name == u"btnOk") Close(1);
    if (name == u"btnPlayVideo") {
      const std::u16string link = TutorialLink(m_nOpenedFrom, g_bOverseasDevice != 0);
      if (!m_openLink(link)) SayNothingOpened(GetHWND(), link);
    }
  }
}

void ShowToolIntroductionOnce(HWND owner, int from, int& flag) {
  if (flag == 0) return;
  CPopProCutDialog popup;
  popup.SetOpenedFrom(from);
  if (popup.Create(owner, QString(), kBatchDialogStyle, kBatchDialogExStyle) != nullptr) {
    popup.CenterWindow();
    popup.ShowModal();
  }
  // The flag and the settings key are cleared even when Create returned null, so a popup that
  // could not be built is not tried again while the flag stays 0.
  flag = 0;
  g_conctrlIni.SetInt(kSettingSection,
                      from == CPopProCutDialog::kFromProCut ? u"ShowProCutDetail" : u"ShowEdgeClippingDetail", 0);
}
