// The options dialog against the scripted server as scanner service: the version check, the
// channel report, the update download with its break and failures, and the language restart.
#include "foundation/logger.h"
#include "foundation/system_functions.h"
#include "online/settings_service_requests.h"
#include "settings_test_fixture.h"
#include "test_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using namespace settings_test;
namespace fs = std::filesystem;

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Server, certificates and log folder are made once and shared by the whole suite, while a test
// picks its replies through UseService. That call writes an ini file and names it in
// ORVEX_PROGRAM_INI, so the choice has to be made before the dialog or a request function contacts
// the service.
class SettingsService : public SettingsTest {
 protected:
  // The order follows the dependencies: the certificates are written into the folder, and the
  // server is started with the certificates.
  static void SetUpTestSuite() {
    folder_ = new test_support::TemporaryFolder();
    certificates_ = new http::test::TestCertificates(folder_->path() / "certificates");
    server_ = new http::test::TestServer(*certificates_, "good");
    fs::create_directories(folder_->path() / "log");
    g_logger.Open((folder_->path().string() + "/log/").c_str());
  }
  // Runs in reverse order of the set-up: the log is closed before its folder goes, and the server
  // is deleted before the certificates it was given.
  static void TearDownTestSuite() {
    g_logger.Close();
    delete server_;
    delete certificates_;
    delete folder_;
    ::unsetenv("ORVEX_PROGRAM_INI");
  }

  // The scanner service answers with the reply kind of the server's script.
  void UseService(const std::string& kind) {
    // Static, so the names run on through the suite (program-1.ini, program-2.ini) and no call
    // overwrites the ini of an earlier one.
    static int count = 0;
    const fs::path ini = folder_->path() / ("program-" + std::to_string(++count) + ".ini");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the environment variable names it. For the kind "message" the service address ends in
    // "/scanner/message/", which is how the server learns which reply to give. CaFile lets the
    // client verify the server's test certificate.
    std::ofstream(ini) << "[Services]\nScannerService = " << server_->base() << "/scanner/" << kind
                       << "/\nProbeAddress = " << server_->base()
                       << "/bytes/1\n[Tls]\nCaFile = " << certificates_->ca().string() << "\n";
    ::setenv("ORVEX_PROGRAM_INI", ini.c_str(), 1);
    // The server's log only grows during the suite. Remembering its present length lets Requests
    // skip what earlier tests and earlier loop cases have sent.
    m_logStart = server_->log().size();
  }

  // The scanner service at a port where nobody listens.
  void UseClosedService() {
    // This leaves m_logStart as it was, so Requests belongs with UseService and not with this
    // call.
    const fs::path ini = m_folder / "closed.ini";
    std::ofstream(ini) << "[Services]\nScannerService = https://127.0.0.1:" << http::test::closed_port() << "/\n";
    ::setenv("ORVEX_PROGRAM_INI", ini.c_str(), 1);
  }

  // The e-mail box of the dialog's help page, holding the address as typed.
  void TypeEMail(ObservedSettingDialog& dialog, const char* address) {
    // The help page is brought up first because the box lies on it. The address then goes in as
    // key presses to the native edit, not as a text set from code, so it passes through the same
    // input handling as a user's typing.
    Click(dialog, u"Settings_System_HelpUpdate");
    QLineEdit* edit = Find<dui::CEditUI>(dialog, u"edtEmail")->GetNativeEdit();
    edit->clear();
    QTest::keyClicks(edit, QString::fromUtf8(address));
  }

  // The requests since UseService whose path has the part, decoded by the server.
  std::vector<QJsonObject> Requests(const char* part) const {
    // Each log line is one JSON object. A line that does not parse gives an empty object with an
    // empty path, which matches no part asked for here. The match is by substring: "/bytes/1" also
    // finds "/bytes/100".
    std::vector<QJsonObject> found;
    std::istringstream lines(server_->log().substr(m_logStart));
    for (std::string line; std::getline(lines, line);) {
      const QJsonObject request = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
      if (request.value(QStringLiteral("path")).toString().contains(QString::fromLatin1(part)))
        found.push_back(request);
    }
    return found;
  }

  // Joins every file in the log folder, in the unspecified order of the directory iterator. The
  // log is opened once for the suite, so the text covers more than the current test.
  static std::string ProgramLog() {
    std::string text;
    for (const auto& entry : fs::directory_iterator(folder_->path() / "log")) text += ReadFile(entry.path());
    return text;
  }

  // Both paths lie in the temp folder that SetUp hands to the program. Tests look at the two of
  // them, since a download that ended early must leave neither a whole archive nor a partial one.
  fs::path Archive() const { return m_folder / "temp" / "Halvet.zip"; }
  fs::path ArchivePart() const { return m_folder / "temp" / "Halvet.zip.part"; }

  // Starts the download as the update button does; the per-model rules would show the button.
  static void StartDownload(ObservedSettingDialog& dialog) {
    // Visibility and enabling are both forced, because the dialog may have the button hidden or
    // disabled at this point; after a version check, for example, it is disabled.
    auto* update = Find<dui::CButtonUI>(dialog, u"SoftwareVersionUpdate");
    update->SetVisible(true);
    update->SetEnabled(true);
    Click(dialog, u"SoftwareVersionUpdate");
  }
  static int Progress(ObservedSettingDialog& dialog) {
    return Find<dui::CProgressUI>(dialog, u"Set_System_HelpUpdate2_Slider")->GetValue();
  }
  static QString VersionText(ObservedSettingDialog& dialog) {
    return Find<dui::CLabelUI>(dialog, u"SoftwareVerNum")->GetText();
  }

  static test_support::TemporaryFolder* folder_;
  static http::test::TestCertificates* certificates_;
  static http::test::TestServer* server_;
  std::size_t m_logStart = 0;
};

test_support::TemporaryFolder* SettingsService::folder_ = nullptr;
http::test::TestCertificates* SettingsService::certificates_ = nullptr;
http::test::TestServer* SettingsService::server_ = nullptr;

// Runs the check against good, empty and broken replies. The service's message is shown as it
// came, the "empty" and "endless" kinds lead to the current version, and the error status and
// unusable bodies leave the label blank.
TEST_F(SettingsService, VersionCheckShowsTheServiceMessageAndSendsTheQueryEncoded) {
  g_strLanguageCode = u"zho";
  const struct {
    const char* kind;
    QString shown;
  } cases[] = {
      {"message", QStringLiteral("新版本 9.9.9 已发布")},
      {"empty", QStringLiteral("当前版本 ：1.0.241126")},
      {"500", QString()},
      {"notjson", QString()},
      {"deep", QString()},
      {"endless", QStringLiteral("当前版本 ：1.0.241126")},
  };
  for (const auto& one : cases) {
    UseService(one.kind);
    ObservedSettingDialog dialog;
    g_nAllowNetwork = 1;
    // A marker that no case expects. Three cases expect an empty label, which could also match
    // before the reply was handled; waiting for the marker to go shows that the check has
    // finished.
    SetShownVersionText(u"stale");
    Open(dialog);
    ASSERT_TRUE(WaitUntil([&] { return GetShownVersionText() != u"stale"; }, 20000)) << one.kind;
    ASSERT_TRUE(WaitUntil([&] { return VersionText(dialog) == one.shown; }, 20000))
        << one.kind << ": " << VersionText(dialog).toStdString();
    EXPECT_FALSE(Find(dialog, u"SoftwareVersionUpdate")->IsEnabled()) << one.kind;
    const auto requests = Requests("v_n.do");
    // Exactly one request per opened dialog: a retry or a second check would fail here.
    ASSERT_EQ(requests.size(), 1u) << one.kind;
    const QJsonObject query = requests.front().value(QStringLiteral("query")).toObject();
    // The system name depends on the machine running the test, so the expected value is asked for
    // at run time.
    std::string systemName;
    GetWindowsVersionName(systemName);
    EXPECT_EQ(query.value(QStringLiteral("os")).toString().toStdString(), systemName);
    EXPECT_EQ(query.value(QStringLiteral("domestic")).toString(), QStringLiteral("1"));
    EXPECT_EQ(query.value(QStringLiteral("lang")).toString(), QStringLiteral("zho"));
    EXPECT_EQ(query.value(QStringLiteral("sv")).toString(), QStringLiteral("1.0.241126"));
    EXPECT_EQ(query.value(QStringLiteral("sn")).toString(), QStringLiteral("VC00000000000001"));
    EXPECT_EQ(requests.front().value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
  }
}

// Covers two separate reasons for silence: first an ordinary device with network use off, then
// network use on with a family 8 device whose overseas flag is set. UseService is called once, so
// the final check spans both dialogs.
TEST_F(SettingsService, NothingIsAskedWithoutNetworkUseOrFromARegionFlaggedFamilyEightDevice) {
  UseService("message");
  {
    ObservedSettingDialog dialog;
    Open(dialog);
    EXPECT_EQ(VersionText(dialog), QStringLiteral("当前版本 ：1.0.241126"));
  }
  g_deviceId = u"KRZ1234567890123";
  // Makes sure the id really belongs to family 8; otherwise the second half would be testing some
  // other rule.
  ASSERT_EQ(GetDeviceFamily(g_deviceId), 8);
  g_bOverseasDevice = 1;
  g_nAllowNetwork = 1;
  {
    ObservedSettingDialog dialog;
    Open(dialog);
    EXPECT_EQ(VersionText(dialog), QStringLiteral("当前版本 ：1.0.241126"));
    // The probe shows the network was there.
    EXPECT_FALSE(Requests("/bytes/1").empty());
  }
  EXPECT_TRUE(Requests("v_n.do").empty());
}

TEST_F(SettingsService, ChannelReportWritesTheRegisteredFlagByTheReply) {
  // The plus and ampersand need encoding in a query. Sent raw, "&more" would begin a new parameter
  // and the plus could be read as a space, so the address would not come back whole from the
  // server.
  g_strTrainingEMail = u"reader+tag&more@example.org";
  g_nPurchaseChannel = 3;
  // Reply 1000 writes "1" although the flag was 0, and 1001 writes "0" although it was 1. A reply
  // that is not JSON decides nothing, so the earlier value is written back; it appears with both 1
  // and 0 to show that the value is kept and not fixed.
  const struct {
    const char* kind;
    int before;
    bool accepted;
    const char16_t* written;
  } cases[] = {
      {"1000", 0, true, u"1"},
      {"1001", 1, false, u"0"},
      {"notjson", 1, false, u"1"},
      {"notjson", 0, false, u"0"},
  };
  for (const auto& one : cases) {
    UseService(one.kind);
    g_nUpdateTrainning = one.before;
    EXPECT_EQ(CSettingDialogUnfinished::UpdateTrainningEMail(3), one.accepted) << one.kind;
    EXPECT_EQ(Setting(u"SettingInfo", u"UpdateTrainning"), one.written) << one.kind;
    const auto requests = Requests("save_type.do");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.front().value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    const QJsonObject query = requests.front().value(QStringLiteral("query")).toObject();
    EXPECT_EQ(query.value(QStringLiteral("email")).toString(), QStringLiteral("reader+tag&more@example.org"));
    EXPECT_EQ(query.value(QStringLiteral("version")).toString(), QStringLiteral("1.0.241126"));
    EXPECT_EQ(query.value(QStringLiteral("sn")).toString(), QStringLiteral("VC00000000000001"));
    EXPECT_EQ(query.value(QStringLiteral("online")).toString(), QStringLiteral("1"));
    EXPECT_EQ(query.value(QStringLiteral("part")).toString(), QStringLiteral("3"));
    EXPECT_EQ(query.value(QStringLiteral("channel")).toString(), QStringLiteral("TAVO Online Store"));
  }
  EXPECT_NE(ProgramLog().find("Network Error:return code1001"), std::string::npos);

  // No channel chosen: online "0" and an empty channel.
  g_nPurchaseChannel = 0;
  // Moves the log offset past the four cases, so that front() below is the request of this call.
  UseService("1000");
  EXPECT_TRUE(UpdateTrainningEMail(4));
  const QJsonObject query = Requests("save_type.do").front().value(QStringLiteral("query")).toObject();
  EXPECT_EQ(query.value(QStringLiteral("online")).toString(), QStringLiteral("0"));
  EXPECT_EQ(query.value(QStringLiteral("channel")).toString(), QString());
}

TEST_F(SettingsService, ServiceThatCannotBeReachedWritesNothing) {
  UseClosedService();
  // The value 7 is neither of the flags a reply leads to, so any write, even of the unchanged
  // g_nUpdateTrainning, would show.
  g_conctrlIni.SetString(u"SettingInfo", u"UpdateTrainning", u"7");
  EXPECT_FALSE(UpdateTrainningEMail(2));
  EXPECT_EQ(Setting(u"SettingInfo", u"UpdateTrainning"), u"7");
}

TEST_F(SettingsService, EMailButtonReportsOnceForTheSameRegisteredAddress) {
  g_bOverseasDevice = 1;
  UseService("1000");
  ObservedSettingDialog dialog;
  Open(dialog);
  TypeEMail(dialog, "reader@example.org");
  int boxes = 0;
  QPointer<QWidget> shownOver;
  // Has to be set up before the click: the message box opens inside Click, which returns only once
  // the box has been answered.
  AnswerNextMessageBox(true, &boxes, &shownOver);
  Click(dialog, u"btnUpdataEMail");
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(shownOver, dialog.GetWidget());
  EXPECT_EQ(g_strTrainingEMail, u"reader@example.org");
  EXPECT_EQ(Setting(u"SettingInfo", u"TrainningEMail"), u"reader@example.org");
  EXPECT_EQ(Setting(u"SettingInfo", u"UpdateTrainning"), u"1");
  // The address is unchanged and already registered, so this click must neither send a request nor
  // open a box; both counts below stay at 1.
  Click(dialog, u"btnUpdataEMail");
  EXPECT_EQ(Requests("save_type.do").size(), 1u);
  EXPECT_EQ(boxes, 1);
}

// A box without an owner may open under the modal dialog, which then seems to hang.
TEST_F(SettingsService, AnEMailTheServiceCannotTakeIsReportedOverTheDialog) {
  g_bOverseasDevice = 1;
  UseClosedService();
  ObservedSettingDialog dialog;
  Open(dialog);
  TypeEMail(dialog, "reader@example.org");
  int boxes = 0;
  QPointer<QWidget> shownOver;
  AnswerNextMessageBox(true, &boxes, &shownOver);
  Click(dialog, u"btnUpdataEMail");
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(shownOver, dialog.GetWidget());
  // Answering this box leaves the dialog open, unlike the box after a failed download.
  EXPECT_NE(dialog.GetHWND(), nullptr);
}

// The two panels show the state: Update2 is visible while the download runs, and Update1 returns
// when it has ended. The reply kind "message" leads to the archive at "/slow/200000", hence the
// expected size of 200000 bytes.
TEST_F(SettingsService, DownloadFetchesTheArchiveWithProgressAndDoesNotRunIt) {
  UseService("message");
  ObservedSettingDialog dialog;
  Open(dialog);
  StartDownload(dialog);
  EXPECT_TRUE(IsShown(dialog, u"Update2"));
  EXPECT_FALSE(IsShown(dialog, u"Update1"));
  startup_test::SaveScreenshot(dialog.GetPaintManager(), QStringLiteral("settings_downloading"),
                               QStringLiteral("online"));
  // The panel's return is the sign that the download has ended, so the checks of file, progress
  // and log come after it.
  ASSERT_TRUE(WaitUntil([&] { return IsShown(dialog, u"Update1"); }, 60000));
  EXPECT_FALSE(IsShown(dialog, u"Update2"));
  EXPECT_EQ(Progress(dialog), 100);
  EXPECT_EQ(fs::file_size(Archive()), 200000u);
  // The partial file must be gone once the archive stands under its final name.
  EXPECT_FALSE(fs::exists(ArchivePart()));
  EXPECT_EQ(VersionText(dialog).toStdU16String(), u"更新包已下载到：" + Wide(Archive()));
  EXPECT_EQ(Requests("/slow/200000").size(), 1u);
  EXPECT_NE(ProgramLog().find("Update package saved, not run"), std::string::npos);
}

TEST_F(SettingsService, BreakingOffStopsTheDownloadWithoutFailureOrFile) {
  UseService("long");
  ObservedSettingDialog dialog;
  Open(dialog);
  bool broke = false;
  // ShowModal blocks until the dialog closes, so the steps are queued first and run inside its
  // event loop.
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        StartDownload(dialog);
        // Breaking off only after some progress makes sure that a transfer is under way, not
        // merely requested.
        if (!WaitUntil([&] { return Progress(dialog) > 0; }, 60000)) return;
        broke = true;
        Click(dialog, u"SoftwareVersionUpdateBreak");
      },
      Qt::QueuedConnection);
  EXPECT_EQ(dialog.ShowModal(), 1u);
  // Shows that the dialog was closed by way of the break and not for another reason.
  ASSERT_TRUE(broke);
  EXPECT_EQ(g_bAllowDownload.load(), 0);
  // The download notices the cleared flag in its own time, perhaps after the dialog has closed.
  // Its log entry is awaited so that the file checks do not come too early.
  ASSERT_TRUE(WaitUntil([&] { return ProgramLog().find("已中断下载") != std::string::npos; }, 60000));
  EXPECT_FALSE(fs::exists(ArchivePart()));
  EXPECT_FALSE(fs::exists(Archive()));
  // A break is the user's choice, so no failure box may be open.
  EXPECT_EQ(OpenMessageBox(), nullptr);
}

TEST_F(SettingsService, DuringADownloadOnlyThePrivacyAndScannerSelectorsSwitchPages) {
  UseService("long");
  {
    ObservedSettingDialog dialog;
    Open(dialog);
    StartDownload(dialog);
    // The selectors are locked only during a download, so the clicks wait until one is visibly
    // running.
    ASSERT_TRUE(WaitUntil([&] { return Progress(dialog) > 0; }, 60000));
    const auto shownPage = [&dialog](const char16_t* page) { return IsShown(dialog, page); };
    // The page on show is what counts: after a click on a locked selector the software page must
    // still be there.
    for (const char16_t* locked : {u"Settings_System_LanguageSet", u"Settings_System_HelpUpdate"}) {
      Click(dialog, locked);
      EXPECT_TRUE(shownPage(u"Set_System_SoftwareVersion")) << QString::fromUtf16(locked).toStdString();
    }
    Click(dialog, u"Settings_System_Privacy");
    EXPECT_TRUE(shownPage(u"Set_System_Privacy"));
    Click(dialog, u"Settings_System_SoftwareVersion");
    EXPECT_TRUE(shownPage(u"Set_System_Privacy")) << "the software selector is locked too";
    Click(dialog, u"Settings_Scanner_Path");
    EXPECT_TRUE(shownPage(u"Set_Saving_Path"));
    // Moving between the permitted pages must leave the download running; only the end of this
    // scope, which destroys the dialog, clears the flag.
    EXPECT_EQ(g_bAllowDownload.load(), 1);
  }
  // The dialog going away stops its download.
  EXPECT_EQ(g_bAllowDownload.load(), 0);
  ASSERT_TRUE(WaitUntil([&] { return ProgramLog().find("已中断下载") != std::string::npos; }, 60000));
  EXPECT_FALSE(fs::exists(Archive()));
}

TEST_F(SettingsService, FailedDownloadSaysSoAndOkClosesTheDialog) {
  // An archive that is missing, an error page (once saved as the archive), a length of 10^12
  // bytes (once written at 500 MB/s until the disk was full).
  for (const char* kind : {"missing", "error", "huge"}) {
    SCOPED_TRACE(kind);
    UseService(kind);
    ObservedSettingDialog dialog;
    Open(dialog);
    int asked = 0;
    // Confirming the failure box is what closes the dialog, and so lets ShowModal below return.
    AnswerNextMessageBox(true, &asked);
    QMetaObject::invokeMethod(
        qApp, [&] { StartDownload(dialog); }, Qt::QueuedConnection);
    EXPECT_EQ(dialog.ShowModal(), 1u);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(fs::exists(Archive()));
    EXPECT_FALSE(fs::exists(ArchivePart()));
    EXPECT_NE(ProgramLog().find("Download Package Failed"), std::string::npos);
    // Closing went through the close button's path: the choices are stored.
    EXPECT_EQ(Setting(u"PicStorageQuality", u"Set_System_PicStorageQuality"), u"3");
  }
}

// Both kinds must end in a box without the archive ever being requested. The box is answered with
// false here and the dialog stays modeless, so the test waits for the count instead of for a
// closing dialog.
TEST_F(SettingsService, ArchivesOverPlainHttpOrFromAReplyThatIsNotJsonAreNotFetched) {
  for (const char* kind : {"http", "notjson"}) {
    UseService(kind);
    ObservedSettingDialog dialog;
    Open(dialog);
    int asked = 0;
    AnswerNextMessageBox(false, &asked);
    StartDownload(dialog);
    ASSERT_TRUE(WaitUntil([&] { return asked == 1; }, 60000)) << kind;
    EXPECT_TRUE(Requests("/bytes/100").empty()) << kind;
    EXPECT_FALSE(fs::exists(Archive())) << kind;
  }
  EXPECT_NE(ProgramLog().find("Update package refused, not https"), std::string::npos);
}

// The service names the version already installed. The download then ends quietly: the idle panel
// returns, the current version is shown, and there is no request for an archive, no file and no
// box.
TEST_F(SettingsService, EqualVersionFetchesNothingAndReturnsToTheIdlePanel) {
  UseService("same");
  ObservedSettingDialog dialog;
  Open(dialog);
  StartDownload(dialog);
  ASSERT_TRUE(WaitUntil([&] { return IsShown(dialog, u"Update1"); }, 60000));
  EXPECT_EQ(VersionText(dialog), QStringLiteral("当前版本 ：1.0.241126"));
  EXPECT_TRUE(Requests("/bytes/100").empty());
  EXPECT_FALSE(fs::exists(Archive()));
  EXPECT_EQ(OpenMessageBox(), nullptr);
}

// The restart closes the log, which only SetUpTestSuite opens, so tests that read new entries
// through ProgramLog have to run before this one.
TEST_F(SettingsService, LanguageChangeWritesTheCodeAndStartsANewCopy) {
  // The stop request goes to this test's own runtime folder, not to another test's server.
  ::setenv("XDG_RUNTIME_DIR", (m_folder / "runtime").c_str(), 1);
  fs::create_directories(m_folder / "runtime");
  fs::permissions(m_folder / "runtime", fs::perms::owner_all);
  const fs::path program = m_folder / "program";
  fs::create_directories(program);
  // A shell script takes the place of the program and records its argument count. It writes to
  // started.tmp and then renames it, so "started" appears only with its content complete. The
  // stream is closed at the end of the statement; Linux refuses to execute a file that is still
  // open for writing.
  std::ofstream(program / "TavoOrvex") << "#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/started.tmp\"\n"
                                       << "mv \"$(dirname \"$0\")/started.tmp\" \"$(dirname \"$0\")/started\"\n";
  fs::permissions(program / "TavoOrvex", fs::perms::owner_all);
  // Changed only after SetUp has listed the languages, so the list still comes from the real
  // program folder while the restart finds the script.
  g_strProgramFolder = Wide(program) + u"/";

  ObservedSettingDialog dialog;
  Open(dialog);
  Click(dialog, u"Settings_System_LanguageSet");
  // Picks a language other than the current one, so that the click is a real change: "zho" if
  // "eng" is active, otherwise "eng".
  const std::u16string chosen = g_strLanguageCode == u"eng" ? u"zho" : u"eng";
  const auto index = std::find(g_vecLanguageCodes.begin(), g_vecLanguageCodes.end(), chosen);
  ASSERT_NE(index, g_vecLanguageCodes.end());
  // The combo lists the languages in the order of g_vecLanguageCodes, so the position of the code
  // is also the item's index.
  Find<dui::CComboUI>(dialog, u"Language_Combo")->SelectItem(static_cast<int>(index - g_vecLanguageCodes.begin()));
  int asked = 0;
  AnswerNextMessageBox(true, &asked);
  QMetaObject::invokeMethod(
      qApp, [&] { Click(dialog, u"LanguageSetBtn"); }, Qt::QueuedConnection);
  // The quit unwinds the dialog's loop.
  EXPECT_EQ(dialog.ShowModal(), static_cast<UINT>(-1));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(g_strLanguageCode, chosen);
  EXPECT_EQ(Setting(u"LanguageType", u"LanguageTypeSelect"), chosen);
  // Written after the restart on purpose: the old process must have let go of the log by then, so
  // this entry may not reach the file.
  g_logger.LogInfo("[%s]after the restart", "test");
  EXPECT_EQ(ProgramLog().find("after the restart"), std::string::npos) << "the log is closed";
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(program / "started"); }, 20000));
  // The script's "$#" is the number of arguments, so "0" and the newline from echo mean that none
  // were passed.
  EXPECT_EQ(ReadFile(program / "started"), "0\n") << "started without arguments";
}

}  // namespace
