// The account panel of the formula pane on the real window: signed in or not, the account
// buttons, the web window's guards, the user's photo and name, and screenshots of both states.
#include <conctrl_ini.h>
#include <program_globals.h>

#include <QImage>

#include "main_window_fixture.h"
#include "program_messages.h"
#include "window_test_support.h"

namespace main_window_test {
namespace {

using startup_test::SaveScreenshot;

// The tests compare the whole prompt, so this text has to match the program's character for
// character.
const QString kNoNetwork = QStringLiteral("网络异常，请确保网络正常运行后再试！");

// The formula pane as formula mode shows it.
void ShowFormulaPane(TestMainWindow& window) {
  // Sets visibility directly instead of switching the tool, so the tests do not depend on how
  // formula mode is entered. The tab and the formula pane have to exist in the skin; the other
  // panes are hidden only where found.
  dui::CPaintManagerUI& skin = window.GetPaintManager();
  skin.FindControl(QStringLiteral("ToolTab"))->SetVisible(true);
  for (const char* pane : {"ToolPane_FrameSelect", "ToolPane_Cut", "ToolPane_Rotate", "ToolPane_Parameter",
                           "ToolPane_NoiseManual", "ToolPane_AuxProcess", "ToolPane_AuxProcess2"}) {
    if (dui::CControlUI* other = skin.FindControl(QString::fromLatin1(pane))) other->SetVisible(false);
  }
  skin.FindControl(QStringLiteral("ToolPane_Formula"))->SetVisible(true);
}

TEST_F(MainWindowTest, FormulaModeSignedOutOpensTheLogInPageAndSignedInAsksForTheUser) {
  TestMainWindow& window = Open();
  ShowFormulaPane(window);
  window.RefreshLoginState();
  EXPECT_TRUE(Visible(u"UserLoginStart"));
  EXPECT_FALSE(Visible(u"UserLoginEnd"));
  // WaitFor lets the log-in page open after the call has returned. Page 1 is the log-in page, as
  // the UserLogin button below shows too.
  EXPECT_TRUE(WaitFor([&] { return account_.pages == std::vector<int>{1}; }));
  EXPECT_EQ(account_.requests, 0);
  SaveScreenshot(window, QStringLiteral("account_signed_out"), QStringLiteral("mainwindow"));

  account_.logged_in = true;
  window.RefreshLoginState();
  // Gives queued work time to run, so that the unchanged page list really shows that no second
  // log-in page was opened.
  Pump(100);
  EXPECT_EQ(account_.requests, 1);
  EXPECT_EQ(account_.pages, std::vector<int>{1});
}

TEST_F(MainWindowTest, AccountButtonsOpenTheirPagesAndLogOutAsksToLogInAgain) {
  TestMainWindow& window = Open();
  // The numbers are the web pages a button opens; an empty list means the button opens none.
  struct Case {
    const char16_t* button;
    std::vector<int> pages;
  };
  const Case cases[] = {
      {u"UserLogin", {1}}, {u"UserRegistration", {2}}, {u"UserCenter", {3}},
      {u"UserName", {3}},  {u"btnHelp", {}},           {u"UserLoginEnd", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.button).toStdString());
    account_.pages.clear();
    window.OnUserAccountClick(QString::fromUtf16(c.button));
    // Without this pause an empty list would prove nothing for the buttons that open no page, as a
    // posted request might still be waiting.
    Pump(50);
    EXPECT_EQ(account_.pages, c.pages);
  }

  account_.pages.clear();
  // Set to "true" first, so that the "false" read afterwards can only come from the log-out.
  g_conctrlIni.SetString(u"UserInfo", u"IsLogin", u"true");
  // Goes through the paint manager as a real click does, unlike the direct calls in the loop
  // above.
  window.GetPaintManager().SendNotify(window.GetPaintManager().FindControl(QStringLiteral("UserQuit")),
                                      QStringLiteral("click"));
  EXPECT_EQ(g_conctrlIni.GetString(u"UserInfo", u"IsLogin", u""), u"false");
  EXPECT_TRUE(WaitFor([&] { return account_.pages == std::vector<int>{1}; }));
}

TEST_F(MainWindowTest, WebWindowOpensOnlyOnceAndNeedsTheNetwork) {
  TestMainWindow& window = Open();
  // With a web window already open, the direct call, the button and the message must each be
  // turned away; the direct call returns 1 for it.
  account_.web_open = true;
  EXPECT_EQ(window.ShowFormulaWebWindow(1), 1);
  window.OnUserAccountClick(QStringLiteral("UserLogin"));
  window.SendMessage(kMsgOpenLoginPage);
  EXPECT_TRUE(account_.pages.empty());

  account_.web_open = false;
  account_.network = false;
  // The result is 0 both without a network and for a page that opens, so only the page list and
  // the prompt tell the two apart.
  EXPECT_EQ(window.ShowFormulaWebWindow(3), 0);
  EXPECT_TRUE(account_.pages.empty());
  EXPECT_TRUE(WaitFor([&] { return prompts_.questions == std::vector<QString>{kNoNetwork}; }));

  account_.network = true;
  EXPECT_EQ(window.ShowFormulaWebWindow(3), 0);
  EXPECT_EQ(account_.pages, std::vector<int>{3});
}

// The same message is sent twice with a different request origin: 0 fills only the top bar's
// button, 1 fills the formula pane's panel as well. Each message fetches the user's information
// again.
TEST_F(MainWindowTest, UserInformationFillsThePanelWhenTheFormulaToolAsked) {
  TestMainWindow& window = Open();
  ShowFormulaPane(window);
  const std::filesystem::path photo = root_ / "FormulaPhoto.png";
  QImage picture(34, 34, QImage::Format_RGB32);
  picture.fill(QColor(0xFF, 0xA3, 0x02));
  ASSERT_TRUE(picture.save(QString::fromStdString(photo.string())));
  // Kept to show at the end that an empty photo path did not bring the default picture back.
  const QString default_photo = Control(u"UserCenter")->GetBkImage();

  // Asked by another window: the top bar's button only.
  g_nAccountRequestOrigin = 0;
  account_.info = {QStringLiteral("李雷"), QString::fromStdString(photo.string())};
  window.SendMessage(kMsgShowUserInfo);
  EXPECT_EQ(Control(u"btnUserInfo")->GetText(), QStringLiteral("李雷"));
  EXPECT_FALSE(Visible(u"UserLoginEnd"));
  EXPECT_EQ(account_.fetches, 1);

  g_nAccountRequestOrigin = 1;
  window.SendMessage(kMsgShowUserInfo);
  EXPECT_EQ(account_.fetches, 2);
  EXPECT_FALSE(Visible(u"UserLoginStart"));
  EXPECT_TRUE(Visible(u"UserLoginEnd"));
  EXPECT_EQ(Control(u"UserCenter")->GetBkImage(), QString::fromStdString(photo.string()));
  EXPECT_EQ(Control(u"UserName")->GetText(), QStringLiteral("李雷"));
  Pump(100);
  SaveScreenshot(window, QStringLiteral("account_signed_in"), QStringLiteral("mainwindow"));

  // No photo this time: the one shown stays, the name changes.
  account_.info = {QStringLiteral("Ada"), QString()};
  window.SendMessage(kMsgRefreshUserPanel);
  EXPECT_EQ(Control(u"UserCenter")->GetBkImage(), QString::fromStdString(photo.string()));
  EXPECT_EQ(Control(u"UserName")->GetText(), QStringLiteral("Ada"));
  EXPECT_NE(default_photo, Control(u"UserCenter")->GetBkImage());
  // The origin is global and would otherwise carry over into later tests.
  g_nAccountRequestOrigin = 0;
}

}  // namespace
}  // namespace main_window_test
