// The account panel of the formula pane: signed in or not when formula mode starts, the
// account buttons, the web window of the account pages and the user's photo and name.
#include "main_window.h"

#include <dui/runtime.h>

#include <conctrl_ini.h>
#include "program_messages.h"

namespace {

constexpr int kLogInPage = 1;
constexpr int kRegistrationPage = 2;
constexpr int kPersonalPage = 3;

struct AccountButton {
  const char16_t* name;
  int page;  // 0: log out
};
constexpr AccountButton kAccountButtons[] = {
    {u"UserLogin", kLogInPage},
    {u"UserRegistration", kRegistrationPage},
    {u"UserCenter", kPersonalPage},
    {u"UserName", kPersonalPage},
    {u"UserQuit", 0},
};

}  // namespace

void MainWindow::RefreshLoginState() {
  if (!m_subjects.account) return;
  if (m_subjects.account->IsLoggedIn()) {
    m_subjects.account->RequestUserInfo();
    return;
  }
  SetVisible(u"UserLoginStart", true);
  SetVisible(u"UserLoginEnd", false);
  dui::PostMessage(GetHWND(), kMsgOpenLoginPage);
}

void MainWindow::OnUserAccountClick(const QString& name) {
  for (const AccountButton& button : kAccountButtons) {
    if (name != QStringView(button.name)) continue;
    if (button.page != 0) {
      ShowFormulaWebWindow(button.page);
    } else {
      g_conctrlIni.SetString(u"UserInfo", u"IsLogin", u"false");
      dui::PostMessage(GetHWND(), kMsgOpenLoginPage);
    }
    return;
  }
}

int MainWindow::ShowFormulaWebWindow(int page) {
  if (!m_subjects.account) return 0;
  if (m_subjects.account->IsWebWindowOpen()) return 1;
  if (!m_subjects.account->IsNetworkAvailable()) {
    dui::PostMessage(GetHWND(), kMsgNoNetwork);
    return 0;
  }
  m_subjects.account->RunWebWindow(GetHWND(), page);
  return 0;
}

void MainWindow::UpdateUserInfoPanel() {
  if (m_subjects.account) ShowUserInfoPanel(m_subjects.account->FetchUserInfo());
}

// A photo that was not taken leaves the one shown before.
void MainWindow::ShowUserInfoPanel(const IAccountSubject::UserInfo& info) {
  SetVisible(u"UserLoginStart", false);
  SetVisible(u"UserLoginEnd", true);
  dui::CControlUI* photo = Find(u"UserCenter");
  if (photo && !info.photo_file.isEmpty()) {
    // The file keeps its name across photos: the cached picture of the last one must go.
    m_pm.RemoveImage(info.photo_file);
    photo->SetBkImage(info.photo_file);
    photo->NeedUpdate();
  }
  if (dui::CControlUI* name = Find(u"UserName")) name->SetText(info.name);
}
