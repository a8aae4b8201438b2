// The processing-error report: what it gathers and sends, the window's controls, and sending
// against the scripted server playing the scanner service and the storage host; the log-in prompt.
#include "online/force_login_dialog.h"
#include "online/sign_upload_dialog.h"
#include "window_test_support.h"

#include <app_paths.h>
#include <online/oss_upload.h>
#include <program_globals.h>
#include <program_messages.h>
#include <program_settings.h>
#include <online/failure_report.h>
#include <test_server.h>
#include <test_support/files.h>
#include <test_support/form_fields.h>
#include <test_support/temporary_folder.h>
#include <win/messages.h>
#include <win/text.h>

#include <dui/basic_controls.h>
#include <dui/find_control.h>
#include <dui/list.h>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <ctime>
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
using test_support::read_file;
using test_support::u16;
using test_support::write_file;

namespace {

constexpr DWORD kModelessStyle = dui::WS_POPUP | dui::WS_VISIBLE | dui::WS_SYSMENU;

// Writes a real 320 by 240 JPEG rather than dummy bytes, because the window has to load these
// files to show them and to make its small preview copies.
bool WritePicture(const fs::path& path) {
  QImage picture(320, 240, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  return picture.save(QString::fromStdString(path.string()), "JPG");
}

// The local calendar day that DayLogNames turns into file names. SetUp writes the logs under it
// and the tests gather and compare with it, so all of them have to see the same day.
std::tm Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// Tells when the window has gathered its files.
class ObservedSignUploadDlg : public CSignUploadMsgDlg {
 public:
  explicit ObservedSignUploadDlg(ISignUploadHost* host)
      : CSignUploadMsgDlg(QStringLiteral("ReportErrorPic.xml"), host) {}
  // The base class handles the message first, so by the time the flag is set its own work on
  // window creation is done. Open waits on that flag before a test touches any control.
  void Notify(dui::TNotifyUI& msg) override {
    CSignUploadMsgDlg::Notify(msg);
    if (msg.sType == QLatin1String(dui::DUI_MSGTYPE_WINDOWINIT)) initialised = true;
  }
  bool initialised = false;
};

// Plays the program behind the window. A test changes page or hasPage before opening the dialog to
// choose what the report is about.
class ReportHost : public ISignUploadHost {
 public:
  // With hasPage off it returns false and leaves the caller's page untouched, which is how the "no
  // current page" case is made.
  bool GetSignUploadPage(SignUploadPage& shown) override {
    if (!hasPage) return false;
    shown = page;
    return true;
  }
  // The same text is expected back in the form's fv field once a report has been sent.
  std::u16string ReadFirmwareVersionText() override { return u"2.0.7"; }

  bool hasPage = true;
  SignUploadPage page;
};

// A user info folder with today's main and page-library logs, a camera log, and a page that is
// one half of a spread.
class SignUploadTest : public ::testing::Test {
 protected:
  // Points the global data folder at the temporary one, so that what the window reads and writes
  // under OrvexInfo stays inside this test. The old value is kept for TearDown, since the global
  // outlives the fixture.
  void SetUp() override {
    m_savedData = roamingAppDataFolder;
    roamingAppDataFolder = u16(m_folder.path());
    // Comes back in the sent form as sn and as the second part of the storage key.
    g_deviceId = u"KC00002026121801";
    const fs::path logs = Info() / "QJ_log";
    fs::create_directories(logs);
    // Only these three logs exist. No image processing log is written, so imgProLog has to stay
    // empty and the LogFile_ImgPro controls have to stay hidden.
    const auto names = DayLogNames(Today());
    ASSERT_TRUE(write_file(logs / names[kMainDayLog], "main log"));
    ASSERT_TRUE(write_file(logs / names[kJWAppDayLog], "page log"));
    ASSERT_TRUE(write_file(logs / names[kCameraDayLog], "camera log"));
    for (const char* name : {"source.jpg", "pageL.jpg", "pageR.jpg"}) ASSERT_TRUE(WritePicture(m_folder.path() / name));
    // A spread: the source picture and its two page halves. Tests turn it into a single page by
    // clearing partnerShownFile.
    m_host.page = {u16(m_folder.path() / "source.jpg"), u16(m_folder.path() / "pageL.jpg"),
                   u16(m_folder.path() / "pageR.jpg")};
  }
  // Also removes the variable that only the window fixture sets. Unsetting it when it was never
  // set does no harm, so one TearDown serves both fixtures.
  void TearDown() override {
    roamingAppDataFolder = m_savedData;
    ::unsetenv("ORVEX_PROGRAM_INI");
  }

  fs::path Info() const { return m_folder.path() / "OrvexInfo"; }

  test_support::TemporaryFolder m_folder;
  ReportHost m_host;
  std::u16string m_savedData;
};

// Calls the gathering and packing functions directly, without a window or a server. The paths in
// the report must name the copies in the working folder, not the user's own files.
TEST_F(SignUploadTest, GathersThePagesPicturesAndTodaysLogsAndPacksAllButTheCameraLog) {
  SignUpload_INFO report;
  const fs::path work = Info() / "signUpdate";
  GatherSignUploadFiles(m_host.page, work, Info() / "QJ_log", Today(), report);
  EXPECT_EQ(report.sourcePicture, u16(work / "signSources.jpg"));
  ASSERT_EQ(report.destPictures.size(), 2u);
  EXPECT_EQ(report.destPictures[1], u16(work / "signDest2.jpg"));
  EXPECT_EQ(read_file(work / "signDest2.jpg"), read_file(m_folder.path() / "pageR.jpg"));
  // An empty path means the log was not found for the day. The camera log is found and recorded
  // here, yet the packing list below leaves it out.
  EXPECT_TRUE(report.imgProLog.empty());
  EXPECT_FALSE(report.cameraLog.empty());

  const auto names = DayLogNames(Today());
  // The order matters as well as the content: source picture, main log, page log, then the page
  // pictures.
  const std::vector<std::u16string> packed = {report.sourcePicture, u16(work / names[kMainDayLog]),
                                              u16(work / names[kJWAppDayLog]), report.destPictures[0],
                                              report.destPictures[1]};
  EXPECT_EQ(SignUploadArchiveFiles(report), packed);

  // The same report object is filled a second time. One picture afterwards, not three, shows that
  // gathering replaces the earlier list instead of adding to it.
  m_host.page.partnerShownFile.clear();
  GatherSignUploadFiles(m_host.page, work, Info() / "QJ_log", Today(), report);
  EXPECT_EQ(report.destPictures.size(), 1u);
}

TEST(SignUploadForm, FieldsInOrderWithStandInsAndEveryValueKeptInItsField) {
  SignUpload_INFO report;
  report.objectName = "client-failure-file/KC1/2026-1-2-3-4-5/ProcessingErrorFile.zip";
  report.sn = u"KC1";
  report.sv = u"1.0.241126";
  report.fv = u"2.0.7";
  report.os = u"Debian GNU/Linux 12";
  report.lang = u"zho";
  report.domestic = u"1";
  report.type = u"2";
  report.errorType = u"页面边缘识别错误";
  report.email = u"reader@example.com";
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"objectName", "client-failure-file/KC1/2026-1-2-3-4-5/ProcessingErrorFile.zip"},
      {"sn", "KC1"},
      {"sv", "1.0.241126"},
      {"os", "Debian GNU/Linux 12"},
      {"lang", "zho"},
      {"domestic", "1"},
      {"type", "2"},
      {"productName", "TAVO_Orvex"},
      {"errorType", "页面边缘识别错误"},
      {"fv", "2.0.7"},
      {"content", "nothing"},
      {"firstName", "Tavo Orvex"},
      {"lastName", "ImagePro_Error"},
      {"email", "reader@example.com"},
  };
  EXPECT_EQ(form_fields(BuildSignUploadFormBody(report)), expected);

  // These characters have a meaning of their own in a form body. Unescaped, the ampersand would
  // end the field early and start another one, and the plus would be read as a space.
  report.content = u"a&b=c%d+e 扫描";
  report.firstName = u"Ann & Bo=b";
  report.lastName = u"李";
  const auto map = form_map(BuildSignUploadFormBody(report));
  EXPECT_EQ(map.at("content"), "a&b=c%d+e 扫描");
  EXPECT_EQ(map.at("firstName"), "Ann & Bo=b");
  EXPECT_EQ(map.at("lastName"), "李");
  // Still the 14 fields of the list above, so no value has spilled over into an extra field.
  EXPECT_EQ(map.size(), 14u);
}

class SignUploadWindowTest : public SignUploadTest {
 protected:
  // The order is fixed: the server needs the certificates, and the program file needs the address
  // of the running server.
  void SetUp() override {
    SignUploadTest::SetUp();
    m_certificates = std::make_unique<http::test::TestCertificates>(m_folder.path() / "certificates");
    m_server = std::make_unique<http::test::TestServer>(*m_certificates, "good");
    WriteProgramIni();
  }

  // Sends the program to the test server for both the scanner service and the storage host, and
  // names the test authority's certificate so that the TLS connections are accepted. It has to be
  // called again whenever m_server is replaced, because the file holds that server's address.
  void WriteProgramIni() {
    const fs::path ini = m_folder.path() / "program.ini";
    ASSERT_TRUE(write_file(ini, "[Services]\nScannerService = " + m_server->base() +
                                    "/token/ok/\nStorageEndpoint = " + m_server->base("halvet-resource.localhost") +
                                    "\n[Identity]\nAppKey = orvex-test-key\nStorageClientId = main-client\n"
                                    "[Tls]\nCaFile = " +
                                    m_certificates->ca().string() + "\n"));
    ::setenv("ORVEX_PROGRAM_INI", ini.c_str(), 1);
  }

  // Gives null when the skin has no control of that name.
  static dui::CControlUI* Find(CSignUploadMsgDlg& dialog, const char16_t* name) {
    return dialog.GetPaintManager().FindControl(QString::fromUtf16(name));
  }

  // Returns false if the window can't be created or doesn't become ready in time. The flag is
  // tested before the widget is asked whether it is visible.
  bool Open(ObservedSignUploadDlg& dialog) {
    if (!dialog.Create(nullptr, QStringLiteral("SignUploadWindow"), kModelessStyle, 0)) return false;
    dialog.CenterWindow();
    return WaitUntil([&] { return dialog.initialised && dialog.GetWidget()->isVisible(); });
  }

  // A result of 0 means the window never opened. A finished run gives 1 for a sent report and 2
  // for a cancelled one.
  struct Outcome {
    int result = 0;
    int boxes = 0;
  };

  // Types the texts, consents, presses send and runs the window modally; each message box is
  // closed as it appears, and after one the user cancels.
  Outcome Send(const std::u16string& email, const std::u16string& description = u"Edges cut into the text.") {
    ObservedSignUploadDlg dialog(&m_host);
    Outcome outcome;
    if (!Open(dialog)) return outcome;
    Find(dialog, u"SignUploadProblem")->SetText(QString::fromStdU16String(description));
    // 28 characters, more than the field keeps: the form is expected to carry the first 20.
    Find(dialog, u"SignUploadFirstName")->SetText(QStringLiteral("Anna-Maria Katharina Ottilie"));
    Find(dialog, u"SignUploadMailBox")->SetText(QString::fromStdU16String(email));
    // The send button stays disabled until this box is ticked.
    dynamic_cast<dui::COptionUI*>(Find(dialog, u"GotoCheckBox"))->Selected(true);

    // ShowModal doesn't return until the window closes, so message boxes have to be dealt with
    // from a timer that fires inside its event loop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget->objectName() != u"MsgDialog") continue;
        // Closing hides the box, so the next tick, 20 ms later, doesn't count it again.
        ++outcome.boxes;
        widget->close();
        // Cancel is pressed a little later, not from within this callback, which gives the code
        // that opened the box time to return first.
        QTimer::singleShot(100, qApp, [&dialog] { Find(dialog, u"SignUploadCancel")->Activate(); });
      }
    });
    // Queued so that the press happens once ShowModal is running its loop. A direct call here
    // would start sending before the window is modal.
    QMetaObject::invokeMethod(
        qApp, [&dialog] { Find(dialog, u"SignUploadOk")->Activate(); }, Qt::QueuedConnection);
    poll.start(20);
    outcome.result = static_cast<int>(dialog.ShowModal());
    poll.stop();
    return outcome;
  }

  std::vector<rapidjson::Document> Requests(const std::string& pathPart) const { return m_server->requests(pathPart); }

  // Every request path contains a slash, so this goes through all recorded requests. Each
  // comparison adds 1 for a PUT and 0 otherwise.
  std::size_t Puts() const {
    std::size_t puts = 0;
    for (const auto& request : Requests("/")) puts += std::string(request["method"].GetString()) == "PUT";
    return puts;
  }

  std::unique_ptr<http::test::TestCertificates> m_certificates;
  std::unique_ptr<http::test::TestServer> m_server;
};

TEST_F(SignUploadWindowTest, ShowsThePicturesAndPresentLogsAndSendsOnlyWithConsent) {
  // The spread has to come first: the second case clears partnerShownFile in the shared host, and
  // nothing sets it again.
  const struct {
    const char* name;
    bool spread;
  } cases[] = {{"half of a spread", true}, {"a single page", false}};
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    if (!one.spread) m_host.page.partnerShownFile.clear();
    ObservedSignUploadDlg dialog(&m_host);
    ASSERT_TRUE(Open(dialog)) << dialog.GetSkinError().toStdString();
    EXPECT_EQ(dialog.GetMode(), 2);
    // The second picture and its delete button follow the spread, and the image processing log's
    // controls are hidden because that log doesn't exist.
    const struct {
      const char16_t* name;
      bool visible;
    } shown[] = {{u"JpgFileSource", true},           {u"JpgFileLDest1", true},   {u"JpgFileLDest2", one.spread},
                 {u"DelDest2", one.spread},          {u"LogFile", true},         {u"LogFile_JWApp_Control", true},
                 {u"LogFile_ImgPro_Control", false}, {u"LogFile_ImgPro", false}, {u"LogFile_Cvex", true}};
    for (const auto& control : shown) {
      ASSERT_NE(Find(dialog, control.name), nullptr) << QString::fromUtf16(control.name).toStdString();
      EXPECT_EQ(Find(dialog, control.name)->IsVisible(), control.visible)
          << QString::fromUtf16(control.name).toStdString();
    }
    EXPECT_FALSE(Find(dialog, u"JpgFileSource")->GetBkImage().isEmpty());
    // The window makes its own reduced copy of the page picture in the working folder.
    EXPECT_TRUE(fs::exists(Info() / "signUpdate" / "smallDst1.jpg"));

    auto* consent = dui::FindControlAs<dui::CCheckBoxUI>(dialog.GetPaintManager(), u"GotoCheckBox");
    ASSERT_NE(consent, nullptr);
    EXPECT_FALSE(Find(dialog, u"SignUploadOk")->IsEnabled());
    consent->Selected(true);
    EXPECT_TRUE(Find(dialog, u"SignUploadOk")->IsEnabled());
    if (one.spread) {
      Find(dialog, u"SignUploadProblem")->SetText(QStringLiteral("边缘识别错误：右页被切掉了一部分。"));
      Find(dialog, u"SignUploadMailBox")->SetText(QStringLiteral("reader@example.com"));
      // The condition is never true, so this simply lets events run for 200 ms and the new texts
      // get painted before the screenshot.
      WaitUntil([] { return false; }, 200);
      SaveScreenshot(dialog.GetPaintManager(), QStringLiteral("sign_upload_dialog"), QStringLiteral("online"));
    }
    dialog.Close(2);
  }
  // The working folder goes with the window.
  EXPECT_FALSE(fs::exists(Info() / "signUpdate"));
}

TEST_F(SignUploadWindowTest, ASentReportStoresTheArchiveAndPostsTheForm) {
  // 250 characters go in and 200 are expected in the form, so the description is cut, not refused.
  const Outcome outcome = Send(u"reader@example.com", std::u16string(250, u'x'));
  EXPECT_EQ(outcome.boxes, 0);
  EXPECT_EQ(outcome.result, 1);

  const auto forms = Requests("uploadFailureFiles.do");
  ASSERT_EQ(forms.size(), 1u);
  const auto form = form_map(forms[0]["body"].GetString());
  EXPECT_EQ(form.at("content"), std::string(200, 'x'));
  EXPECT_EQ(form.at("firstName"), "Anna-Maria Katharina");
  EXPECT_EQ(form.at("lastName"), "ImagePro_Error");
  EXPECT_EQ(form.at("fv"), "2.0.7");
  EXPECT_EQ(form.at("type"), "2");
  EXPECT_EQ(form.at("sn"), "KC00002026121801");
  EXPECT_FALSE(form.at("errorType").empty());
  const std::string key = form.at("objectName");
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
  EXPECT_EQ(key.rfind("client-failure-file/KC00002026121801/", 0), 0u) << key;
  const auto& headers = forms[0]["headers"];
  EXPECT_EQ(std::string(headers["App-Key"].GetString()), "orvex-test-key");
  // The length must count the bytes of the encoded body, not the characters the user typed.
  EXPECT_EQ(std::string(headers["Content-Length"].GetString()),
            std::to_string(std::string(forms[0]["body"].GetString()).size()));

  // The server files each stored object under its key, so the key in the form must lead to the
  // uploaded archive.
  const fs::path stored = m_server->folder() / "objects" / key;
  ASSERT_TRUE(fs::exists(stored)) << key;
  const fs::path listing = m_folder.path() / "listing.txt";
  // Lists just the entry names, one to a line. A damaged or missing archive makes unzip return a
  // status other than 0.
  ASSERT_EQ(std::system(("unzip -Z1 '" + stored.string() + "' > '" + listing.string() + "'").c_str()), 0);
  const std::string names = read_file(listing);
  // The page log is matched by the end of its name, since the full name depends on the day.
  for (const char* name : {"signSources.jpg", "signDest1.jpg", "signDest2.jpg", "_JWApp.log"})
    EXPECT_NE(names.find(name), std::string::npos) << name << " in " << names;
  EXPECT_EQ(names.find("camvex"), std::string::npos) << names;
}

TEST_F(SignUploadWindowTest, EveryFailureShowsOneMessageAndLeavesTheWindowOpen) {
  // Sending tries the upload at most three times. With two refusals the third put is stored, the
  // form follows and no box appears; with three refusals there are 3 puts and no form. A bad
  // address or a missing page stops before any request, while a form answered 500 comes after one
  // stored archive and isn't sent again.
  const struct {
    const char* name;
    std::u16string email;
    bool hasPage;
    int refusedPuts;
    int formStatus;
    std::size_t puts;
    std::size_t forms;
    int boxes;
    int result;
  } cases[] = {
      {"no dot after the at sign", u"reader@example", true, 0, 200, 0, 0, 1, 2},
      {"a space in the address", u"reader @example.com", true, 0, 200, 0, 0, 1, 2},
      {"no current page", u"reader@example.com", false, 0, 200, 0, 0, 1, 2},
      {"three refused puts", u"reader@example.com", true, 3, 200, 3, 0, 1, 2},
      {"the third put stored", u"reader@example.com", true, 2, 200, 3, 1, 0, 1},
      {"form answered 500", u"reader@example.com", true, 0, 500, 1, 1, 1, 2},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    // A new server for each case starts with no recorded requests, so the counts below belong to
    // that case alone.
    m_server = std::make_unique<http::test::TestServer>(*m_certificates, "good");
    WriteProgramIni();
    // The server's script for this case, which has to be in place before Send makes its first
    // request.
    ASSERT_TRUE(write_file(m_server->folder() / "refuse-puts", std::to_string(one.refusedPuts)));
    ASSERT_TRUE(write_file(m_server->folder() / "form-status", std::to_string(one.formStatus)));
    m_host.hasPage = one.hasPage;
    const Outcome outcome = Send(one.email);
    EXPECT_EQ(outcome.boxes, one.boxes);
    EXPECT_EQ(outcome.result, one.result);
    EXPECT_EQ(Puts(), one.puts);
    EXPECT_EQ(Requests("uploadFailureFiles.do").size(), one.forms);
  }
}

// Each button must do two things: end the prompt with its own result and post one message to the
// main window, which does the actual closing or opening.
TEST(ForceLoginPrompt, ClosingClosesTheProgramAndLoggingInOpensTheLoginPage) {
  const struct {
    const char16_t* button;
    int result;
    UINT posted;
  } cases[] = {{u"closebtn", 2, dui::WM_CLOSE}, {u"Login_Reg", 1, kMsgOpenLoginPage}};
  for (const auto& one : cases) {
    std::vector<UINT> received;
    // Records each message and answers 0 without further handling, so WM_CLOSE doesn't destroy the
    // window here. The test destroys it itself at the end of each round, while the vector it
    // writes to still exists.
    const HWND mainWindow = win::create_window([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
      received.push_back(message);
      return 0;
    });
    CMsgDialogForceLogin prompt(QStringLiteral("MessageDialogForceLogin.xml"), mainWindow);
    ASSERT_NE(prompt.Create(nullptr, QString(), kModelessStyle, 264), nullptr) << prompt.GetSkinError().toStdString();
    prompt.CenterWindow();
    auto* message = prompt.GetPaintManager().FindControl(QStringLiteral("MsgContent"));
    ASSERT_NE(message, nullptr);
    // The text's width is worked out from its parent's, 200 less, and may only settle once events
    // have run, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return message->GetFixedWidth() == message->GetParent()->GetFixedWidth() - 200; }));
    if (one.result == 1)
      SaveScreenshot(prompt.GetPaintManager(), QStringLiteral("force_login"), QStringLiteral("online"));
    QMetaObject::invokeMethod(
        qApp, [&] { prompt.GetPaintManager().FindControl(QString::fromUtf16(one.button))->Activate(); },
        Qt::QueuedConnection);
    EXPECT_EQ(static_cast<int>(prompt.ShowModal()), one.result);
    // A posted message can arrive after ShowModal has returned, so events are run until it does.
    EXPECT_TRUE(WaitUntil([&] { return !received.empty(); }));
    // Comparing the whole list also fails on a second or a stray message.
    EXPECT_EQ(received, std::vector<UINT>{one.posted});
    win::destroy_window(mainWindow);
  }
}

}  // namespace
