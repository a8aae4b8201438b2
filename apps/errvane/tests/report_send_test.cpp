// Sending a report from the real window and worker against the scripted server playing the
// scanner service and the storage host: the form as the server decodes it, and every failure
// shown once with the window left open.
#include <errvane_wnd.h>
#include <report_form.h>
#include <test_server.h>
#include <test_support/files.h>
#include <test_support/form_fields.h>
#include <test_support/temporary_folder.h>
#include <window_test_support.h>

#include <online/oss_upload.h>
#include <program_settings.h>

#include <dui/find_control.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using startup_test::SaveScreenshot;
using startup_test::WaitUntil;
using test_support::form_fields;
using test_support::form_map;
using test_support::u16;
using test_support::write_file;

namespace {

constexpr DWORD kModelessStyle = dui::WS_POPUP | dui::WS_VISIBLE | dui::WS_SYSMENU;

// Only the region varies between tests. It shows up in the form as domestic, "1" for false and "0"
// for true.
ReportSender Sender(bool overseas) {
  return ReportSender{u"KW20261218", overseas, "1.0.241126", "Debian GNU/Linux 12", "eng"};
}

TEST(ReportForm, FieldsInOrderWithStandInsAndEveryValueKeptInItsField) {
  ReportTexts texts;
  texts.eMail = u"reader@example.com";
  const auto fields = form_fields(
      BuildReportFormBody("client-failure-file/KW1/2026-1-2-3-4-5/ProcessingErrorFile.zip", Sender(false), texts));
  // A vector of pairs keeps the order of the fields, which a map would lose. The empty description
  // is sent as "nothing" and the empty names as "Tavo Orvex" and "Crash_Report", while fv goes out
  // with no value.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"objectName", "client-failure-file/KW1/2026-1-2-3-4-5/ProcessingErrorFile.zip"},
      {"sn", "KW20261218"},
      {"sv", "1.0.241126"},
      {"fv", ""},
      {"os", "Debian GNU/Linux 12"},
      {"lang", "eng"},
      {"domestic", "1"},
      {"productName", "TAVO_Orvex"},
      {"content", "nothing"},
      {"firstName", "Tavo Orvex"},
      {"lastName", "Crash_Report"},
      {"email", "reader@example.com"},
  };
  EXPECT_EQ(fields, expected);

  // The description is cut to 1024 UTF-16 units. Of the 2000 units in the first case, 10 + 3 +
  // 1011 = 1024 remain. 1023 letters and a surrogate pair make 1025, so the pair is dropped whole
  // and 1023 letters are sent; 1022 letters and a pair make exactly 1024, and all of it fits.
  const struct {
    std::u16string description;
    std::string sent;
  } cases[] = {
      {std::u16string(2000, u'a').replace(10, 3, u"&=+"), std::string(10, 'a') + "&=+" + std::string(1011, 'a')},
      // A surrogate pair that would be split by the cut goes whole.
      {std::u16string(1023, u'b') + u"\U0001F600", std::string(1023, 'b')},
      {std::u16string(1022, u'c') + u"\U0001F600", std::string(1022, 'c') + "\xF0\x9F\x98\x80"},
      {u"扫描时 程序% 关闭", "扫描时 程序% 关闭"},
  };
  for (const auto& one : cases) {
    texts.description = one.description;
    texts.firstName = u"Ann & Bo=b";
    texts.lastName = u"Łukasiewicz";
    const auto map = form_map(BuildReportFormBody("key", Sender(true), texts));
    EXPECT_EQ(map.at("content"), one.sent);
    EXPECT_EQ(map.at("firstName"), "Ann & Bo=b");
    EXPECT_EQ(map.at("lastName"), "Łukasiewicz");
    EXPECT_EQ(map.at("domestic"), "0");
    // Still twelve fields: an unescaped & or = in a text would have split it into extra ones or
    // changed its neighbours.
    EXPECT_EQ(map.size(), 12u);
  }
}

// Drives the real window from inside the test process while a local server answers for both
// services. SetUp writes an ini that points the program at that server and prepares a log and a
// dump; Send plays the user, and the tests then read what the server recorded.
class ReportSend : public ::testing::Test {
 protected:
  void SetUp() override {
    // The certificates come first because the server is built from them, and the ini names their
    // authority as the one to trust.
    certificates_ = std::make_unique<http::test::TestCertificates>(folder_ / "certificates");
    server_ = std::make_unique<http::test::TestServer>(*certificates_, "good");
    WriteProgramIni("/token/ok/");
    // This setting is global to the process, so TearDown puts the main program's key back for
    // tests that run later.
    g_storage_client_id_key = program_settings::kErrvaneStorageClientId;
    for (const char* name : {"2026-12-18.log", "crash.dmp"}) {
      ASSERT_TRUE(write_file(folder_ / name, std::string("contents of ") + name));
      files_.Add(std::string(name) == "crash.dmp" ? kDumpFile : kMainLog, u16(folder_ / name));
    }
  }
  void TearDown() override {
    g_storage_client_id_key = program_settings::kStorageClientId;
    ::unsetenv("ORVEX_PROGRAM_INI");
  }

  // scannerPath is the prefix that selects how the server answers the token request, such as
  // /token/500/. Both services live on one server and differ only in host name and path.
  void WriteProgramIni(const std::string& scannerPath, const http::test::TestServer* server = nullptr) {
    // A default argument cannot refer to a member, so null stands for the fixture's own server.
    if (!server) server = server_.get();
    const fs::path ini = folder_ / "program.ini";
    ASSERT_TRUE(write_file(ini, "[Services]\nScannerService = " + server->base() + scannerPath +
                                    "\nStorageEndpoint = " + server->base("halvet-resource.localhost") +
                                    "\n[Identity]\nAppKey = orvex-test-key\nStorageClientId = main-client\n"
                                    "ErrvaneStorageClientId = errvane-client\nErrvaneAppBundle = orvex-test-bundle\n"
                                    "[Tls]\nCaFile = " +
                                    certificates_->ca().string() + "\n"));
    ::setenv("ORVEX_PROGRAM_INI", ini.c_str(), 1);
  }

  // The result and the number of message boxes seen. Both stay 0 when the window could not be
  // created.
  struct Outcome {
    int result = 0;
    int boxes = 0;
  };

  // Opens the window, types the texts, presses send and runs the window modally. Each message
  // box is closed as it appears, and after one the user cancels.
  Outcome Send(const ReportTexts& texts, bool overseas = false, const QString& screenshot = QString()) {
    CErrvaneWnd window(u"eng");
    window.SetReportFiles(files_);
    window.SetArchivePath(u16(folder_ / "DumpReportFile.zip"));
    window.SetReportSender(Sender(overseas));
    Outcome outcome;
    if (!window.Create(nullptr, QStringLiteral("Error Report"), kModelessStyle, 0)) return outcome;
    // The controls exist only once the skin has been loaded, and the lookups below use their
    // results without a null check, so the wait has to come first.
    WaitUntil([&] { return window.GetPaintManager().GetRoot() && window.GetWidget()->isVisible(); });
    dui::CPaintManagerUI& pm = window.GetPaintManager();
    pm.FindControl(QStringLiteral("SignUploadProblem"))->SetText(QString::fromStdU16String(texts.description));
    pm.FindControl(QStringLiteral("SignUploadFirstName"))->SetText(QString::fromStdU16String(texts.firstName));
    pm.FindControl(QStringLiteral("SignUploadLastName"))->SetText(QString::fromStdU16String(texts.lastName));
    pm.FindControl(QStringLiteral("SignUploadMailBox"))->SetText(QString::fromStdU16String(texts.eMail));
    if (!screenshot.isEmpty()) SaveScreenshot(window, screenshot, QStringLiteral("errvane"));

    QTimer poll;
    // ShowModal keeps this function from going on until the window closes, so the user's part is
    // played by a timer that fires inside the modal event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        // A window's Qt object name is its window class.
        if (!widget->isVisible() || widget->objectName() != u"MsgDialog") continue;
        // Counted at the moment it is closed; a second box for the same failure would raise the
        // count to 2.
        ++outcome.boxes;
        widget->close();
        // The short delay lets the closed box finish before Cancel is pressed on the window
        // beneath it. Cancel is pressed only if it is enabled, which makes it part of the check: a
        // window left locked after a failure would never close.
        QTimer::singleShot(100, qApp, [&pm] {
          if (pm.FindControl(QStringLiteral("SignUploadCancel"))->IsEnabled())
            pm.FindControl(QStringLiteral("SignUploadCancel"))->Activate();
        });
      }
    });
    // Queued so that the press is delivered once the modal loop is running; calling Activate here
    // would start the send before ShowModal.
    QMetaObject::invokeMethod(
        qApp, [&pm] { pm.FindControl(QStringLiteral("SignUploadOk"))->Activate(); }, Qt::QueuedConnection);
    poll.start(20);
    window.ShowModal();
    poll.stop();
    outcome.result = window.GetResult();
    return outcome;
  }

  std::vector<rapidjson::Document> Requests(const std::string& pathPart) const { return server_->requests(pathPart); }

  // Declared first and so destroyed last, after the server and the certificates that were set up
  // with it.
  test_support::TemporaryFolder folder_;
  std::unique_ptr<http::test::TestCertificates> certificates_;
  std::unique_ptr<http::test::TestServer> server_;
  ReportFiles files_;
};

ReportTexts Texts(std::u16string eMail) {
  ReportTexts texts;
  texts.description = u"The program closed while scanning & saving = lost page.";
  texts.eMail = std::move(eMail);
  return texts;
}

// Follows one report through its three requests: the token, the put of the archive and the form.
// The form's objectName must be the very key under which the server stored the archive.
TEST_F(ReportSend, ASentReportStoresTheArchiveAndPostsTheFormWithItsHeaders) {
  const Outcome outcome = Send(Texts(u"reader@example.com"), true, QStringLiteral("errvane_send"));
  EXPECT_EQ(outcome.result, CErrvaneWnd::kResultSent);
  EXPECT_EQ(outcome.boxes, 0);

  const auto tokens = Requests("token.do");
  // The sizes are asserted and not just expected, because the next lines index the first element.
  ASSERT_EQ(tokens.size(), 1u);
  // The ini holds two client ids; getting errvane-client shows that the key set in SetUp was used.
  EXPECT_EQ(std::string(tokens[0]["body"].GetString()), "clientId=errvane-client");
  const auto forms = Requests("uploadFailureFiles.do");
  ASSERT_EQ(forms.size(), 1u);
  const auto form = form_map(forms[0]["body"].GetString());
  EXPECT_EQ(form.at("content"), "The program closed while scanning & saving = lost page.");
  EXPECT_EQ(form.at("firstName"), "Tavo Orvex");
  EXPECT_EQ(form.at("domestic"), "0");
  EXPECT_EQ(form.at("email"), "reader@example.com");
  const std::string key = form.at("objectName");
  // rfind with position 0 tests for a prefix. The rest of the key depends on the time of sending,
  // so it is checked through the stored object instead.
  EXPECT_EQ(key.rfind("client-failure-file/KW20261218/", 0), 0u) << key;
  EXPECT_TRUE(fs::exists(server_->folder() / "objects" / key)) << key;
  // The local archive is removed once the report has been sent.
  EXPECT_FALSE(fs::exists(folder_ / "DumpReportFile.zip"));

  const auto& headers = forms[0]["headers"];
  const struct {
    const char* name;
    const char* value;
  } expectedHeaders[] = {{"udid", "KW20261218"},
                         {"App-Key", "orvex-test-key"},
                         {"App-Bundle", "orvex-test-bundle"},
                         {"Channel", "US"},
                         {"Api-Build", "1"},
                         {"Content-Type", "application/x-www-form-urlencoded"}};
  for (const auto& header : expectedHeaders) {
    ASSERT_TRUE(headers.HasMember(header.name)) << header.name;
    EXPECT_EQ(std::string(headers[header.name].GetString()), header.value) << header.name;
  }
  // The length is counted in bytes of the encoded body as the server received it.
  EXPECT_EQ(std::string(headers["Content-Length"].GetString()),
            std::to_string(std::string(forms[0]["body"].GetString()).size()));
}

// Each case breaks one step, and the counts of puts and forms show that nothing after it was
// tried. A bad address stops the report before anything is stored, four refused puts stop it
// before the form, and a form answered with 201 fails although 201 is an HTTP success code.
TEST_F(ReportSend, EveryFailureShowsOneMessageAndLeavesTheWindowOpen) {
  const struct {
    const char* name;
    std::u16string eMail;
    std::string scannerPath;
    // refusedPuts and formStatus script the server; puts and forms are the numbers of requests it
    // should have seen by the end.
    int refusedPuts;
    int formStatus;
    std::size_t puts;
    std::size_t forms;
  } cases[] = {
      {"no dot after the at sign", u"reader@example", "/token/ok/", 0, 200, 0, 0},
      {"a space in the address", u"reader @example.com", "/token/ok/", 0, 200, 0, 0},
      {"token 500", u"reader@example.com", "/token/500/", 0, 200, 0, 0},
      {"token code 1001", u"reader@example.com", "/token/code1001/", 0, 200, 0, 0},
      {"token status 403", u"reader@example.com", "/token/status403/", 0, 200, 0, 0},
      {"token without credentials", u"reader@example.com", "/token/notoken/", 0, 200, 0, 0},
      {"four refused puts", u"reader@example.com", "/token/ok/", 4, 200, 4, 0},
      {"form answered 201", u"reader@example.com", "/token/ok/", 0, 201, 1, 1},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    // A fresh server starts with an empty request log, so the counts belong to this case alone.
    // The ini is written afterwards because it contains the server's address.
    server_ = std::make_unique<http::test::TestServer>(*certificates_, "good");
    WriteProgramIni(one.scannerPath);
    ASSERT_TRUE(write_file(server_->folder() / "refuse-puts", std::to_string(one.refusedPuts)));
    ASSERT_TRUE(write_file(server_->folder() / "form-status", std::to_string(one.formStatus)));
    const Outcome outcome = Send(Texts(one.eMail));
    EXPECT_EQ(outcome.boxes, 1);
    EXPECT_EQ(outcome.result, CErrvaneWnd::kResultNotSent);
    std::size_t puts = 0;
    // Each comparison adds 1 or 0. The path part "/" matches every request, so puts are found by
    // their method.
    for (const auto& request : Requests("/")) puts += std::string(request["method"].GetString()) == "PUT";
    EXPECT_EQ(puts, one.puts);
    EXPECT_EQ(Requests("uploadFailureFiles.do").size(), one.forms);
  }
}

// The ini points at a second server with an "untrusted" certificate but still names the fixture's
// authority in CaFile. The connection should therefore fail its certificate check before any data
// is sent, and the user sees one message as with other failures.
TEST_F(ReportSend, AServerOfAnotherAuthorityGetsNothing) {
  http::test::TestServer stranger(*certificates_, "untrusted");
  WriteProgramIni("/token/ok/", &stranger);
  const Outcome outcome = Send(Texts(u"reader@example.com"));
  EXPECT_EQ(outcome.boxes, 1);
  EXPECT_EQ(outcome.result, CErrvaneWnd::kResultNotSent);
  EXPECT_TRUE(stranger.log().find("\"method\": \"PUT\"") == std::string::npos);
  // The folder for stored objects was not even created, so no archive arrived.
  EXPECT_FALSE(fs::exists(stranger.folder() / "objects"));
}

}  // namespace
