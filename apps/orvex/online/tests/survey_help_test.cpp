// The purchase-channel survey, its e-mail window and the help dialog, against the scripted
// server playing the scanner service and a stand-in mail program.
#include "online/help_dialog.h"
#include "online/purchase_channel.h"
#include "window_test_support.h"

#include <app_paths.h>
#include <conctrl_ini.h>
#include <program_globals.h>
#include <public_data.h>
#include <startup.h>
#include <test_server.h>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>
#include <win/text.h>

#include <dui/animation.h>
#include <dui/basic_controls.h>
#include <dui/edit.h>
#include <dui/find_control.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using startup_test::SaveScreenshot;
using startup_test::WaitUntil;
using test_support::read_file;
using test_support::u16;
using test_support::write_file;

namespace {

// Opens the survey, e-mail and help windows, presses their controls from code and checks what that
// leaves behind: settings, server requests, mail arguments and message boxes. The fixture steers
// the program through globals, an environment variable and PATH, with its files in a temporary
// folder. Every test starts with Open, which waits until the window is ready; where a modal result
// or a message box matters, RunModal then drives the window's own loop. Answer has to follow the
// creation of the server whose address it writes.
constexpr DWORD kModelessStyle = dui::WS_POPUP | dui::WS_VISIBLE | dui::WS_SYSMENU;

dui::CControlUI* Find(dui::WindowImplBase& window, const char16_t* name) {
  return window.GetPaintManager().FindControl(QString::fromUtf16(name));
}

// Settings of its own, the scanner service answering the channel report with replyCode, and a
// stand-in xdg-email first on PATH that records its arguments and ends with the code in a file.
class SurveyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_savedData = roamingAppDataFolder;
    roamingAppDataFolder = u16(m_folder.path());
    ASSERT_EQ(
        g_conctrlIni.Init(startup_test::ProgramFolder().toStdU16String(), CPublicData::GetInfoPath(), u"config.ini"),
        0);
    // These globals live as long as the process, so each test sets them itself instead of
    // inheriting what an earlier one left.
    g_strTrainingEMail.clear();
    g_nUpdateTrainning = 0;
    g_nPurchaseChannel = 0;
    g_deviceId = u"KWVCAM0000000001";
    g_bOverseasDevice = 1;
    m_certificates = std::make_unique<http::test::TestCertificates>(m_folder.path() / "certificates");
    m_server = std::make_unique<http::test::TestServer>(*m_certificates, "good");
    Answer("1000");

    const fs::path bin = m_folder.path() / "bin";
    fs::create_directories(bin);
    // The script appends one argument per line, so a second call would show up as extra lines. It
    // reads its exit code from mail-exit at each call, which lets a test change the code without
    // touching the script.
    ASSERT_TRUE(write_file(bin / "xdg-email", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + MailLog().string() +
                                                  "\"\nexit $(cat \"" + (m_folder.path() / "mail-exit").string() +
                                                  "\")\n"));
    fs::permissions(bin / "xdg-email", fs::perms::owner_all);
    ASSERT_TRUE(write_file(m_folder.path() / "mail-exit", "0"));
    m_savedPath = std::getenv("PATH");
    ::setenv("PATH", (bin.string() + ":" + m_savedPath).c_str(), 1);
  }
  void TearDown() override {
    roamingAppDataFolder = m_savedData;
    ::setenv("PATH", m_savedPath.c_str(), 1);
    ::unsetenv("ORVEX_PROGRAM_INI");
  }

  // The reply code is part of the service address: "1001" sends the reports to /scanner/1001/. The
  // address comes from m_server, so this must be called again whenever the server is replaced.
  void Answer(const std::string& code) {
    const fs::path ini = m_folder.path() / "program.ini";
    ASSERT_TRUE(write_file(ini, "[Services]\nScannerService = " + m_server->base() + "/scanner/" + code +
                                    "/\n[Support]\nEMailDomestic = service@orvex.invalid\n"
                                    "EMailOverseas = support-intl@orvex.invalid\n[Tls]\nCaFile = " +
                                    m_certificates->ca().string() + "\n"));
    ::setenv("ORVEX_PROGRAM_INI", ini.c_str(), 1);
  }

  fs::path MailLog() const { return m_folder.path() / "mail.log"; }
  std::size_t Reports() const { return m_server->requests("save_type.do").size(); }

  // Runs the window modally after act; message boxes are counted and closed as they come.
  int RunModal(dui::WindowImplBase& window, const std::function<void()>& act, int* boxes = nullptr) {
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        // A box still visible at the next tick would be counted again, so the count relies on
        // close() hiding it at once.
        if (!widget->isVisible() || widget->objectName() != u"MsgDialog") continue;
        if (boxes) ++*boxes;
        widget->close();
      }
    });
    poll.start(20);
    // Queued, since a direct call would run before ShowModal has started its loop, and a button
    // that ends the window would then do so too early.
    QMetaObject::invokeMethod(qApp, act, Qt::QueuedConnection);
    const int result = static_cast<int>(window.ShowModal());
    poll.stop();
    return result;
  }

  // Declared first and so destroyed last, after the server and the certificates kept inside it.
  test_support::TemporaryFolder m_folder;
  std::unique_ptr<http::test::TestCertificates> m_certificates;
  std::unique_ptr<http::test::TestServer> m_server;
  std::u16string m_savedData;
  std::string m_savedPath;
};

// Types into an edit as the user would: the text, then the edit's notification.
void Type(dui::WindowImplBase& window, const char16_t* edit, const QString& text) {
  Find(window, edit)->SetText(text);
  window.GetPaintManager().SendNotify(Find(window, edit), QStringLiteral("textchanged"));
}

// Opens the window; with an address edit, waits until "windowinit" has filled it.
bool Open(dui::WindowImplBase& window, const char16_t* addressEdit = nullptr) {
  if (!window.Create(nullptr, QString(), kModelessStyle, 0)) return false;
  window.CenterWindow();
  // The root is tested first, so Find does not look for the edit before there is a control tree.
  return WaitUntil([&] {
    return window.GetPaintManager().GetRoot() && window.GetWidget()->isVisible() &&
           (!addressEdit || !Find(window, addressEdit)->GetText().isEmpty());
  });
}

TEST_F(SurveyTest, ChoosingAChannelStoresItAtOnceAndTheSlideInStops) {
  CPurchaseChannel survey(u"eng");
  ASSERT_TRUE(Open(survey));
  auto* layout = Find(survey, u"AnimLayoutBk");
  ASSERT_NE(layout, nullptr);
  // Down in steps of 10 from 100; the step that would reach 0 is not taken.
  EXPECT_TRUE(WaitUntil([&] { return layout->GetPadding().top == 10; }));
  EXPECT_FALSE(Find(survey, u"btnNext")->IsEnabled());
  const struct {
    const char16_t* option;
    int channel;
  } channels[] = {{u"channel_indie", 2}, {u"channel_tavo", 3}, {u"channel_other", 4}, {u"channel_amz", 1}};
  for (const auto& one : channels) {
    dynamic_cast<dui::COptionUI*>(Find(survey, one.option))->Selected(true);
    EXPECT_TRUE(WaitUntil([&] { return survey.GetChannel() == one.channel; }));
    // The default 0 is none of the expected channels, so a missing key fails the check.
    EXPECT_EQ(g_conctrlIni.GetInt(u"SettingInfo", u"PurchaseChannel", 0), one.channel);
  }
  EXPECT_TRUE(Find(survey, u"btnNext")->IsEnabled());
  // The condition never holds, so this just lets time pass before the picture is taken.
  WaitUntil([] { return false; }, 300);
  SaveScreenshot(survey, QStringLiteral("purchase_channel"), QStringLiteral("online"));
  survey.Close(2);
}

TEST_F(SurveyTest, TheEMailWindowSendsSkipsAndGoesBack) {
  // Each row names the button, the server's code and what must result: the modal result, the
  // stored UpdateTrainning, the reports sent and the boxes shown. Skipping stores 1 like an
  // accepted address but sends nothing; a refusal sends one report, shows one box and leaves 0.
  const struct {
    const char* name;
    const char16_t* button;
    std::string answer;
    int result;
    int updateTrainning;
    std::size_t reports;
    int boxes;
  } cases[] = {
      {"accepted", u"btnOk", "1000", CEmailInput::kAccepted, 1, 1, 0},
      {"skipped", u"btnIgnore", "1000", CEmailInput::kSkipped, 1, 0, 0},
      {"back", u"btnBack", "1000", CEmailInput::kBack, 0, 0, 0},
      {"refused, then back", u"btnOk", "1001", CEmailInput::kBack, 0, 1, 1},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    g_nUpdateTrainning = 0;
    g_conctrlIni.SetInt(u"SettingInfo", u"UpdateTrainning", 0);
    // A new server has no recorded requests yet, so Reports() counts this case alone.
    m_server = std::make_unique<http::test::TestServer>(*m_certificates, "good");
    Answer(one.answer);
    CEmailInput eMail(u"eng");
    ASSERT_TRUE(Open(eMail, u"edtEmail"));
    Type(eMail, u"edtEmail", QStringLiteral("reader@example.com"));
    int boxes = 0;
    // A refused address leaves the window open, with the send button usable again: once its
    // message has come and gone, the user goes back. The timer ends with this window.
    QTimer back;
    QObject::connect(&back, &QTimer::timeout, [&] {
      // Keeps the timer idle in the cases without a message box, where the pressed button itself
      // ends the window.
      if (boxes == 0) return;
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->objectName() == u"MsgDialog") return;
      }
      // Stopped before Back is pressed, so that no later tick presses it again.
      back.stop();
      EXPECT_TRUE(Find(eMail, u"btnOk")->IsEnabled());
      Find(eMail, u"btnBack")->Activate();
    });
    const int result = RunModal(
        eMail,
        [&] {
          back.start(50);
          Find(eMail, one.button)->Activate();
        },
        &boxes);
    EXPECT_EQ(result, one.result);
    // The default -1 tells a missing key from a stored 0.
    EXPECT_EQ(g_conctrlIni.GetInt(u"SettingInfo", u"UpdateTrainning", -1), one.updateTrainning);
    EXPECT_EQ(Reports(), one.reports);
    EXPECT_EQ(boxes, one.boxes);
  }
  EXPECT_EQ(g_conctrlIni.GetString(u"SettingInfo", u"TrainningEMail", u""), u"reader@example.com");
}

TEST_F(SurveyTest, AnAddressWithoutADotInItsDomainBecomesThePlaceholderOnLeaving) {
  CEmailInput eMail(u"eng");
  ASSERT_TRUE(Open(eMail, u"edtEmail"));
  auto* edit = dynamic_cast<dui::CEditUI*>(Find(eMail, u"edtEmail"));
  ASSERT_NE(edit, nullptr);
  // With no stored address the window fills the edit with its placeholder. Taking the text from
  // the edit keeps the later comparison independent of the wording in the language files.
  const QString placeholder = edit->GetText();
  EXPECT_FALSE(Find(eMail, u"btnOk")->IsEnabled());
  eMail.GetPaintManager().SendNotify(edit, QStringLiteral("setfocus"));
  EXPECT_TRUE(edit->GetText().isEmpty());
  Type(eMail, u"edtEmail", QStringLiteral("reader@example"));
  eMail.GetPaintManager().SendNotify(edit, QStringLiteral("killfocus"));
  EXPECT_EQ(edit->GetText(), placeholder);
  EXPECT_FALSE(Find(eMail, u"btnOk")->IsEnabled());
  auto* layout = dynamic_cast<dui::CAnimLayoutUI*>(Find(eMail, u"AnimLayoutBk"));
  ASSERT_NE(layout, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return !layout->IsAnimating(); }));
  SaveScreenshot(eMail, QStringLiteral("email_input"), QStringLiteral("online"));
  eMail.Close(2);
}

TEST_F(SurveyTest, HelpShowsTheAddressAreaOnlyAbroadAndMailsTheRegionsAddress) {
  const struct {
    const char* name;
    int overseas;
    const char* address;
    int mailExit;
    int boxes;
  } cases[] = {
      {"abroad", 1, "support-intl@orvex.invalid", 0, 0},
      {"at home", 0, "service@orvex.invalid", 0, 0},
      {"no mail program", 0, "service@orvex.invalid", 3, 1},
  };
  // Indexed by the overseas flag: [1] abroad, [0] at home, where both home cases write.
  int heights[2] = {0, 0};
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    g_bOverseasDevice = one.overseas;
    ASSERT_TRUE(write_file(m_folder.path() / "mail-exit", std::to_string(one.mailExit)));
    std::error_code ignored;
    // The script appends to the log, so the previous case's lines have to go first.
    fs::remove(MailLog(), ignored);
    CHelpDlg help(u"eng");
    ASSERT_TRUE(Open(help, u"edtEMail"));
    EXPECT_EQ(Find(help, u"verEmailInput")->IsVisible(), one.overseas == 1);
    EXPECT_TRUE(Find(help, u"edtSupportEMail")->GetText().endsWith(QLatin1String(one.address)));
    heights[one.overseas] = help.GetWidget()->height();
    if (one.overseas) SaveScreenshot(help, QStringLiteral("help_dialog"), QStringLiteral("online"));
    int boxes = 0;
    RunModal(
        help,
        [&] {
          Find(help, u"conBtnContactATechnician")->Activate();
          // Closes the dialog from the same loop 300 ms later, which leaves time for the mail
          // program to end and for a failure box to be closed.
          QTimer::singleShot(300, qApp, [&help] { Find(help, u"closebtn")->Activate(); });
        },
        &boxes);
    // Compares the whole log: one call with the address as its sole argument. The third case logs
    // it too, because the script writes before it exits with 3.
    EXPECT_EQ(read_file(MailLog()), std::string(one.address) + "\n");
    EXPECT_EQ(boxes, one.boxes);
  }
  EXPECT_EQ(heights[1] - heights[0], CHelpDlg::kAddressAreaHeight);
}

TEST_F(SurveyTest, HelpSendsTheAddressEachTimeItIsPressed) {
  Answer("1001");
  CHelpDlg help(u"eng");
  ASSERT_TRUE(Open(help, u"edtEMail"));
  Type(help, u"edtEMail", QStringLiteral("reader@example.com"));
  int boxes = 0;
  RunModal(
      help,
      [&] {
        Find(help, u"btnOk")->Activate();
        // The 500 ms let the first reply and its box come and go before the second press; the
        // dialog closes another 500 ms later.
        QTimer::singleShot(500, qApp, [&help] {
          Find(help, u"btnOk")->Activate();
          QTimer::singleShot(500, qApp, [&help] { Find(help, u"closebtn")->Activate(); });
        });
      },
      &boxes);
  EXPECT_EQ(Reports(), 2u);
  EXPECT_EQ(boxes, 2);
  // SetUp cleared this global, so the value comes from the dialog, which keeps the address
  // although both reports were refused.
  EXPECT_EQ(g_strTrainingEMail, u"reader@example.com");
}

}  // namespace
