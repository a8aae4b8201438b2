// The message push: reading replies, the lists and buttons, the window, and the worker against
// the scripted server playing the scanner service.
#include "online/message_push_check.h"
#include "online/msg_push_window.h"
#include "window_test_support.h"

#include <app_paths.h>
#include <conctrl_ini.h>
#include <program_globals.h>
#include <public_data.h>
#include <startup.h>
#include <system_functions.h>
#include <test_server.h>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>
#include <win/text.h>

#include <dui/basic_controls.h>
#include <dui/find_control.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using startup_test::SaveScreenshot;
using startup_test::WaitUntil;
using test_support::u16;
using test_support::write_file;

namespace {

// Tests the message push from the bottom up: reply parsing and the list, button, query and address
// rules as plain functions, then the message window, then a whole check against a local test
// server. PushTest moves the settings to a temporary folder and sets the device globals;
// PushCheckTest adds the server and points program.ini at it. There Check writes the reply file,
// runs CMessagePushCheck and closes the windows that open, and the RecordingHost in the returned
// Outcome shows which flags were set.
constexpr DWORD kModelessStyle = dui::WS_POPUP | dui::WS_VISIBLE | dui::WS_SYSMENU;

TEST(PushReply, ReadsTheMembersAndRefusesWrongTypesAndBrokenText) {
  PushedMessage message;
  ASSERT_TRUE(ParsePushReply(
      R"({"msg_code":1,"news_id":7,"msg":"新版本 2.0","href_link":"https://x.invalid/a","href_text":"详情",)"
      R"("force":0,"online":1,"sv":"2.0.1","fv":"","img_url":"","update_url":"u","fw_update_url":"f"})",
      message));
  EXPECT_EQ(message.msg_code, 1);
  EXPECT_EQ(message.msg, u"新版本 2.0");
  EXPECT_EQ(message.href_text, u"详情");
  EXPECT_EQ(message.sv, "2.0.1");
  EXPECT_EQ(message.online, 1);

  // Missing members are accepted, but one of the wrong type refuses the whole reply. In C3 28 the
  // second byte cannot continue the character; E2 82 is a three-byte character cut after two.
  const struct {
    const char* name;
    std::string reply;
    bool read;
  } cases[] = {
      {"members missing", R"({"msg_code":100})", true},
      {"not JSON", "<html>busy</html>", false},
      {"an array", "[1,2]", false},
      {"code as text", R"({"msg_code":"1"})", false},
      {"message as number", R"({"msg_code":1,"msg":5})", false},
      {"broken UTF-8 in the message", "{\"msg_code\":1,\"msg\":\"\xC3\x28\"}", false},
      {"broken UTF-8 in the link text", "{\"msg_code\":1,\"href_text\":\"\xE2\x82\"}", false},
  };
  for (const auto& one : cases) {
    PushedMessage read;
    // A marker that no reply here contains: finding it again after a refusal shows that the old
    // code was left in place.
    read.msg_code = -5;
    EXPECT_EQ(ParsePushReply(one.reply, read), one.read) << one.name;
    if (!one.read) {
      EXPECT_EQ(read.msg_code, -5) << one.name;
    }
  }
}

TEST(PushRules, ListsButtonsQueryAndAddresses) {
  // Entries are preceded by & and compared whole: 2.0.1 is not found in &2.0.10, nor 77 in &7.
  EXPECT_TRUE(IsPushListed(u"&2.0.1&2.0.2", u"2.0.2"));
  EXPECT_FALSE(IsPushListed(u"&2.0.10", u"2.0.1"));
  EXPECT_FALSE(IsPushListed(u"&7", u"77"));

  // For codes 1 and 2, online swaps OK for Update, and force takes away the prompt box and, with
  // it, Cancel. Code 100 follows other rules: online 1 without force still gives OK and the prompt
  // box, and force 1 with online 0 shows all four.
  const struct {
    int code, online, force;
    bool ok, update, cancel, prompt;
  } buttons[] = {
      {1, 0, 0, true, false, false, true},  {2, 0, 1, true, false, false, false},  {1, 1, 0, false, true, true, true},
      {2, 1, 1, false, true, false, false}, {100, 1, 0, true, false, false, true}, {100, 0, 1, true, true, true, true},
  };
  for (const auto& one : buttons) {
    PushedMessage message;
    message.msg_code = one.code;
    message.online = one.online;
    message.force = one.force;
    const PushButtons shown = PushButtonsFor(message);
    EXPECT_EQ(shown.ok, one.ok) << one.code << one.online << one.force;
    EXPECT_EQ(shown.update, one.update) << one.code << one.online << one.force;
    EXPECT_EQ(shown.cancel, one.cancel) << one.code << one.online << one.force;
    EXPECT_EQ(shown.prompt, one.prompt) << one.code << one.online << one.force;
  }

  // Values are form-encoded: a space becomes +, / becomes %2F and & becomes %26, so the & in KC&1
  // cannot start a new parameter. The final true gives domestic=0.
  EXPECT_EQ(BuildPushQuery("Debian GNU/Linux 12", "1.0.241126", u"KC&1", u"zho", true),
            "os=Debian+GNU%2FLinux+12&sv=1.0.241126&fv=1.0&sn=KC%261&lang=zho&domestic=0");
  for (const char* address : {"https://a.invalid/x", "HTTP://a.invalid"}) EXPECT_TRUE(IsWebAddress(address));
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "https://", "ftp://a.invalid", ""})
    EXPECT_FALSE(IsWebAddress(address)) << address;
}

// A settings file of its own in a temporary info folder.
class PushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This folder is a global, so the old value is kept for TearDown. It is replaced before Init,
    // so that the info path passed there lies in the temporary folder.
    m_savedData = roamingAppDataFolder;
    roamingAppDataFolder = u16(m_folder.path());
    ASSERT_EQ(
        g_conctrlIni.Init(startup_test::ProgramFolder().toStdU16String(), CPublicData::GetInfoPath(), u"config.ini"),
        0);
    // Set again before each test, so one that changes them, as the last test here does, leaves
    // nothing behind for the next.
    g_deviceId = u"KC00002026121801";
    g_bOverseasDevice = 0;
    g_nAllowNetwork = 1;
  }
  // PushCheckTest sets ORVEX_PROGRAM_INI and has no TearDown of its own, so the variable is unset
  // here.
  void TearDown() override {
    roamingAppDataFolder = m_savedData;
    ::unsetenv("ORVEX_PROGRAM_INI");
  }

  test_support::TemporaryFolder m_folder;
  std::u16string m_savedData;
};

TEST_F(PushTest, TheWindowShowsTheMessageAndRemembersWhatTheUserTicked) {
  const fs::path picture = m_folder.path() / "news.png";
  QImage image(400, 180, QImage::Format_RGB32);
  image.fill(QColor(0x3A, 0x97, 0xFF));
  ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));

  PushedMessage message;
  message.msg_code = 100;
  message.news_id = 42;
  message.msg = u"新的书本展平算法已经发布，扫描弯曲的书页效果更好。";
  message.href_link = "https://news.invalid/42";
  message.href_text = u"了解详情";
  CMsgPushWindow window(QStringLiteral("MessagePushWindow.xml"));
  window.SetMessage(message, QString::fromStdString(picture.string()));
  ASSERT_NE(window.Create(nullptr, QString(), kModelessStyle, 0x100), nullptr) << window.GetSkinError().toStdString();
  window.CenterWindow();
  dui::CPaintManagerUI& pm = window.GetPaintManager();
  auto* prompt = dui::FindControlAs<dui::CCheckBoxUI>(pm, u"PromptCheckBox");
  ASSERT_NE(prompt, nullptr);
  // This message offers no update, so the hidden button shows that the window has applied it.
  ASSERT_TRUE(WaitUntil([&] { return !pm.FindControl(QStringLiteral("UpdateButton"))->IsVisible(); }));
  EXPECT_TRUE(pm.FindControl(QStringLiteral("Link"))->IsVisible());
  EXPECT_EQ(pm.FindControl(QStringLiteral("PicInfo_Label"))->GetBkImage(), QString::fromStdString(picture.string()));
  WaitUntil([] { return false; }, 200);
  SaveScreenshot(pm, QStringLiteral("message_push"), QStringLiteral("online"));

  prompt->Selected(true);
  // Queued because ShowModal blocks: the click runs inside its loop and ends it.
  QMetaObject::invokeMethod(
      qApp, [&pm] { pm.FindControl(QStringLiteral("OkButton"))->Activate(); }, Qt::QueuedConnection);
  EXPECT_EQ(static_cast<int>(window.ShowModal()), CMsgPushWindow::kClosed);
  // The news_id 42 is stored with a leading &, the form IsPushListed reads.
  EXPECT_EQ(g_conctrlIni.GetString(kPushSection, kPushNewsList, u""), u"&42");
}

TEST_F(PushTest, AVersionWithLineBreaksTickedNotToShowAgainWritesNoSettings) {
  ASSERT_NE(g_conctrlIni.SetString(u"SettingInfo", u"SavePath", u"/home/reader/scans"), 0);
  PushedMessage message;
  message.msg_code = 1;
  message.msg = u"2.0";
  // Once stored as it came, the lines after the version became settings of their own.
  message.sv = "2.0\n[SettingInfo]\nSavePath=/tmp/elsewhere\n[Extend]\nFRE_OCR_LOG=1";
  CMsgPushWindow window(QStringLiteral("MessagePushWindow.xml"));
  window.SetMessage(message, QString());
  ASSERT_NE(window.Create(nullptr, QString(), kModelessStyle, 0x100), nullptr);
  dui::CPaintManagerUI& pm = window.GetPaintManager();
  auto* prompt = dui::FindControlAs<dui::CCheckBoxUI>(pm, u"PromptCheckBox");
  ASSERT_NE(prompt, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return prompt->IsVisible(); }));
  prompt->Selected(true);
  QMetaObject::invokeMethod(
      qApp, [&pm] { pm.FindControl(QStringLiteral("OkButton"))->Activate(); }, Qt::QueuedConnection);
  EXPECT_EQ(static_cast<int>(window.ShowModal()), CMsgPushWindow::kClosed);
  // Each place the extra lines name is checked: SavePath keeps its value and FRE_OCR_LOG falls
  // back to 0. The list stays empty too, so the version was not stored even in part.
  EXPECT_EQ(g_conctrlIni.GetString(u"SettingInfo", u"SavePath", u""), u"/home/reader/scans");
  EXPECT_EQ(g_conctrlIni.GetInt(u"Extend", u"FRE_OCR_LOG", 0), 0);
  EXPECT_EQ(g_conctrlIni.GetString(kPushSection, kPushSoftwareList, u""), u"");
}

// Both flags start at 1 and the cases expect 0 for the product a reply concerns, so a flag still
// at 1 means the check did not clear it.
class RecordingHost : public IMessagePushHost {
 public:
  void SetSoftwareStateFlag(int state) override { software = state; }
  void SetFirmwareStateFlag(int state) override { firmware = state; }
  void ShowSettingRedDot() override { redDot = true; }
  HWND GetPushWindowParent() override { return nullptr; }

  int software = 1;
  int firmware = 1;
  bool redDot = false;
};

class PushCheckTest : public PushTest {
 protected:
  // The server must exist before the ini is written, since its address and the certificate
  // authority go in there. The ini is named in the environment before any check sends its request.
  void SetUp() override {
    PushTest::SetUp();
    m_certificates = std::make_unique<http::test::TestCertificates>(m_folder.path() / "certificates");
    m_server = std::make_unique<http::test::TestServer>(*m_certificates, "good");
    const fs::path ini = m_folder.path() / "program.ini";
    ASSERT_TRUE(write_file(ini, "[Services]\nScannerService = " + m_server->base() +
                                    "/\n[Tls]\nCaFile = " + m_certificates->ca().string() + "\n"));
    ::setenv("ORVEX_PROGRAM_INI", ini.c_str(), 1);
  }

  struct Outcome {
    RecordingHost host;
    int windows = 0;
    bool started = false;
  };

  // Runs one check with reply as the service's answer; every window is closed as it shows.
  // lateBy: how much later the answer seems to come than the question.
  Outcome Check(const std::string& reply, std::chrono::minutes lateBy = std::chrono::minutes(0)) {
    // The server answers from this file; a text starting with #stream makes it stream a reply
    // instead.
    EXPECT_TRUE(write_file(m_server->folder() / "push-reply", reply));
    // Declared before check, which is given a pointer to host, so that it is destroyed later than
    // check.
    Outcome outcome;
    int clockReads = 0;
    const auto start = std::chrono::steady_clock::now();
    // The first reading gives start and later ones start + lateBy, so the real time spent on the
    // network does not count: with the default of 0 the answer seems to come at once.
    CMessagePushCheck check([&] { return start + (clockReads++ == 0 ? std::chrono::minutes(0) : lateBy); });
    QTimer poll;
    // A timer keeps firing while a message window runs a loop of its own. A closed window is no
    // longer visible, so the next tick does not count it again.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget->objectName() != u"MsgPushWindow") continue;
        ++outcome.windows;
        widget->close();
      }
    });
    poll.start(20);
    outcome.started = check.StartCheckMessagePush(&outcome.host);
    EXPECT_TRUE(WaitUntil([&] { return check.IsDone(); }, 30000));
    poll.stop();
    return outcome;
  }

  std::size_t PushRequests() const { return m_server->requests("v_q.do").size(); }

  std::unique_ptr<http::test::TestCertificates> m_certificates;
  std::unique_ptr<http::test::TestServer> m_server;
};

TEST_F(PushCheckTest, RepliesDecideTheWindowTheRedDotAndTheFlags) {
  // Code 1 clears the software flag and code 2 the firmware flag, both with the red dot; code 100
  // opens a window without it. In the first row &2.0.1 already lists the version, so no window
  // opens, but the dot and the flag still change. Unreadable replies change nothing, and the
  // endless one must be given up within Check's time-out.
  const struct {
    const char* name;
    std::u16string softwareList;
    std::string reply;
    int windows;
    bool redDot;
    int software;
    int firmware;
  } cases[] = {
      {"software already declined", u"&2.0.1", R"({"msg_code":1,"sv":"2.0.1","msg":"2.0.1"})", 0, true, 0, 1},
      {"software, empty list", u"", R"({"msg_code":1,"sv":"2.0.1","msg":"2.0.1"})", 1, true, 0, 1},
      {"firmware", u"", R"({"msg_code":2,"fv":"5.1","msg":"5.1","online":1,"force":1})", 1, true, 1, 0},
      {"news", u"", R"({"msg_code":100,"news_id":9,"msg":"news"})", 1, false, 1, 1},
      {"no message", u"", R"({"msg_code":0})", 0, false, 1, 1},
      {"not JSON", u"", "Service Unavailable", 0, false, 1, 1},
      {"wrong member type", u"", R"({"msg_code":1,"sv":2})", 0, false, 1, 1},
      {"broken UTF-8", u"", "{\"msg_code\":100,\"msg\":\"\xFF\xFE\"}", 0, false, 1, 1},
      // Once overflowed the parser's stack about 3.5 s after every start; the first is now
      // refused for its size, the second for its depth.
      {"nested 150,000 deep", u"", std::string(150'000, '['), 0, false, 1, 1},
      {"nested 60,000 deep", u"", std::string(60'000, '['), 0, false, 1, 1},
      {"a reply without end", u"", "#stream endless", 0, false, 1, 1},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    // Written for every row, so the list of the row before has no effect.
    g_conctrlIni.SetString(kPushSection, kPushSoftwareList, one.softwareList);
    const Outcome outcome = Check(one.reply);
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(outcome.windows, one.windows);
    EXPECT_EQ(outcome.host.redDot, one.redDot);
    EXPECT_EQ(outcome.host.software, one.software);
    EXPECT_EQ(outcome.host.firmware, one.firmware);
  }
  // Looks at the last row's request only; the serial and domestic=1 follow from the globals set in
  // PushTest::SetUp.
  const std::string query = m_server->requests("v_q.do").back()["path"].GetString();
  EXPECT_NE(query.find("sn=KC00002026121801"), std::string::npos) << query;
  EXPECT_NE(query.find("&domestic=1"), std::string::npos) << query;
}

TEST_F(PushCheckTest, ALateAnswerSetsTheDotButShowsNoWindow) {
  // Being late by exactly kLatestAnswer already counts as too late for a window.
  const Outcome outcome = Check(R"({"msg_code":1,"sv":"3.0","msg":"3.0"})", CMessagePushCheck::kLatestAnswer);
  EXPECT_EQ(outcome.windows, 0);
  EXPECT_TRUE(outcome.host.redDot);
}

TEST_F(PushCheckTest, APictureIsShownOnlyFromTheWebAndWhenItIsOne) {
  fs::create_directories(m_server->folder() / "files");
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString((m_server->folder() / "files" / "p.jpg").string())));
  ASSERT_TRUE(write_file(m_server->folder() / "files" / "not-a-picture.png", "<html></html>"));
  const fs::path saved = m_folder.path() / "OrvexTemp" / "m_img_url_.png";
  // The third address names the same picture as the first, so only its file scheme makes the
  // difference.
  const struct {
    const char* name;
    std::string address;
    bool shown;
  } cases[] = {
      {"a JPEG from the service", m_server->base() + "/files/p.jpg", true},
      {"not a picture", m_server->base() + "/files/not-a-picture.png", false},
      {"a local file", "file://" + (m_server->folder() / "files" / "p.jpg").string(), false},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    std::error_code ignored;
    // Otherwise the first row's picture would still be found in the rows that expect none.
    fs::remove(saved, ignored);
    Check(R"({"msg_code":100,"news_id":1,"msg":"x","img_url":")" + one.address + R"("})");
    QImage shown;
    // Loading it as PNG also shows that the JPEG was converted, not just saved under another
    // suffix.
    EXPECT_EQ(fs::exists(saved) && shown.load(QString::fromStdString(saved.string()), "PNG"), one.shown);
  }
}

TEST_F(PushCheckTest, EndingTheCheckCancelsATricklingReply) {
  // A byte every 10 s: the reply neither stalls nor ends.
  ASSERT_TRUE(write_file(m_server->folder() / "push-reply", "#stream trickle:10000"));
  RecordingHost host;
  auto check = std::make_unique<CMessagePushCheck>();
  ASSERT_TRUE(check->StartCheckMessagePush(&host));
  // The request must have reached the server, and the short wait after it gives the reply time to
  // begin, so that reset meets a transfer under way.
  ASSERT_TRUE(WaitUntil([&] { return PushRequests() == 1; }, 10000));
  WaitUntil([] { return false; }, 500);
  const auto start = std::chrono::steady_clock::now();
  // The destructor has to break off the transfer: waiting for just the next byte could take 10 s,
  // far more than the 2 s allowed.
  check.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_FALSE(host.redDot);
}

TEST_F(PushCheckTest, NoQuestionWithNetworkUseOffOrFromAQuietDeviceAbroad) {
  g_nAllowNetwork = 0;
  EXPECT_FALSE(Check(R"({"msg_code":100})").started);
  g_nAllowNetwork = 1;
  g_deviceId = u"KRZ0002026121801";
  // Guards the premise: with an id of another family, the refusal below would not be about the
  // quiet device.
  ASSERT_EQ(GetDeviceFamily(g_deviceId), 8);
  g_bOverseasDevice = 1;
  EXPECT_FALSE(Check(R"({"msg_code":100})").started);
  // The server is new for this test, so 0 covers both attempts: neither returned false and still
  // sent its question.
  EXPECT_EQ(PushRequests(), 0u);
}

}  // namespace
