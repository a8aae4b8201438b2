// The windows of other areas as the program opens them for the main window, the main window as
// the problem report's and the message push's host, and the log-in prompt.
#include <app_paths.h>
#include <barcode_wnd.h>
#include <conctrl_ini.h>
#include <dui/basic_controls.h>
#include <page_list.h>
#include <program_globals.h>
#include <public_data.h>
#include <test_server.h>
#include <test_support/files.h>
#include <win/text.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "main_window_fixture.h"
#include "main_window_program_subjects.h"
#include "online/message_push.h"
#include "program_messages.h"
#include "window_test_support.h"

namespace fs = std::filesystem;

namespace main_window_test {
namespace {

// The report needs a valid current page. It names that page's source and shown files, and the
// shown file of the other half when there is one.
TEST_F(MainWindowTest, TheProblemReportIsAboutTheCurrentPageAndItsSpreadPartner) {
  TestMainWindow& window = Open();
  SignUploadPage page;
  EXPECT_FALSE(window.GetSignUploadPage(page));

  // Sets just the five fields that the report's page lookup is tested on; the rest of the record
  // keeps its defaults.
  const auto record = [](std::u16string source, std::u16string base, std::u16string imported, std::u16string shown,
                         int pair) {
    ImageUnitCells cells;
    cells.sourcePath = std::move(source);
    cells.basePath = std::move(base);
    cells.importBasePath = std::move(imported);
    cells.filePath = std::move(shown);
    cells.pairFlag = pair;
    return cells;
  };
  // Partners are recognised by file name: the same stem ending in L or R. The list holds a full
  // pair, a pair with one half marked, and a single left half.
  g_vecImageUnits.append(
      {record(u"/s/0.jpg", u"/b/0.jpg", u"", u"/d/bookL.jpg", 1),
       record(u"", u"/b/1.jpg", u"/i/1.jpg", u"/d/bookR.jpg", 1), record(u"", u"", u"/i/2.jpg", u"/d/leafL.jpg", 0),
       record(u"/s/3.jpg", u"", u"", u"/d/leafR.jpg", 1), record(u"/s/4.jpg", u"", u"", u"/d/onlyL.jpg", 1)});
  // The source file is the first non-empty one of source, base and import base. Page 0 has the
  // first two and gives /s/0.jpg, page 1 has the last two and gives /b/1.jpg, page 2 has just the
  // import and gives /i/2.jpg.
  const struct {
    int current;
    const char16_t* source;
    const char16_t* shown;
    const char16_t* partner;
  } cases[] = {
      {0, u"/s/0.jpg", u"/d/bookL.jpg", u"/d/bookR.jpg"},
      {1, u"/b/1.jpg", u"/d/bookR.jpg", u"/d/bookL.jpg"},
      {2, u"/i/2.jpg", u"/d/leafL.jpg", u""},  // not marked as a half
      {3, u"/s/3.jpg", u"/d/leafR.jpg", u"/d/leafL.jpg"},
      {4, u"/s/4.jpg", u"/d/onlyL.jpg", u""},  // no partner listed
  };
  // The pair flag counts on the current page alone: page 3 is marked and finds leafL, although
  // leafL is not marked; from page 2, the unmarked leafL, no partner is given.
  for (const auto& one : cases) {
    SCOPED_TRACE(one.current);
    g_nCurrentPage = one.current;
    // A stale value is put in first, so the empty partner expected for pages 2 and 4 proves that
    // the call clears the field.
    page.partnerShownFile = u"left over";
    ASSERT_TRUE(window.GetSignUploadPage(page));
    EXPECT_EQ(page.sourceFile, one.source);
    EXPECT_EQ(page.shownFile, one.shown);
    EXPECT_EQ(page.partnerShownFile, one.partner);
  }
  // Index 9 lies past the five records, so the call must refuse it instead of reading beyond the
  // list.
  g_nCurrentPage = 9;
  EXPECT_FALSE(window.GetSignUploadPage(page));
  // No camera answers here.
  EXPECT_EQ(window.ReadFirmwareVersionText(), u"");
}

TEST_F(MainWindowTest, TheProgramsReportWindowGathersTheShownPageAndStopsPlaybackFirst) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("report.jpg", 300, 200)});
  ProgramDialogs dialogs;
  // The same window fills both host roles, so the report is gathered from the page it shows.
  dialogs.SetHosts(&window, &window);
  // This folder is the report's working place: it must hold the gathered picture while the window
  // is open and be gone once it has closed.
  const fs::path work = fs::path(win::utf16_to_utf8(CPublicData::GetInfoPath())) / "signUpdate";
  bool gathered = false;
  // The window gathers at its "windowinit", which may follow its showing.
  CloseWhenShown closer("SignUploadMsgDlg",
                        [&] { gathered = WaitFor([&] { return fs::exists(work / "signDest1.jpg"); }); });
  // The closer is set up before this call because the call returns only with the window's result.
  // A window closed from outside must not report 1, the value of a confirmed one.
  EXPECT_NE(dialogs.ShowProblemReport(window.GetHWND()), 1);
  EXPECT_EQ(closer.titles, std::vector<QString>{QStringLiteral("SignUploadWindow")});
  EXPECT_TRUE(gathered);
  EXPECT_FALSE(fs::exists(work));

  // The click stops the playing video before the window opens.
  const int stops = video_.stops;
  window.SetPlayState(1);
  window.OnReportClick();
  EXPECT_EQ(video_.stops, stops + 1);
  EXPECT_EQ(window.GetPlayState(), 0);
}

// Each window is opened through the real dialogs object and closed from outside. Every closer has
// its own block, so its titles hold just the window opened there.
TEST_F(MainWindowTest, TheLoginPromptHelpSettingsAndDeleteWindowsOpenFromTheProgramsDialogs) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("delete.jpg", 300, 200)});
  ProgramDialogs dialogs;
  // The delete window's choice comes back through this variable. Each call here ends as cancelled,
  // so its value is not looked at.
  bool toTrash = false;
  // Without the main window as host there is no delete window: as if cancelled.
  EXPECT_EQ(dialogs.ShowDeleteWindow(window.GetHWND(), {0}, toTrash), 2);
  dialogs.SetHosts(&window, &window);
  {
    CloseWhenShown closer("MsgDialogForceLogin");
    dialogs.ShowLoginPrompt(window.GetHWND());
    EXPECT_EQ(closer.titles.size(), 1u);
  }
  {
    CloseWhenShown closer("CHelpDlg");
    EXPECT_NE(dialogs.ShowHelp(window.GetHWND()), 1);
    EXPECT_EQ(closer.titles, std::vector<QString>{QStringLiteral("Help Dialog")});
  }
  {
    CloseWhenShown closer("UISkinPickerDialog");
    dialogs.ShowSettings(window.GetHWND());
    EXPECT_EQ(closer.titles, std::vector<QString>{QStringLiteral("选项设置")});
  }
  {
    CloseWhenShown closer("UISkinPickerDialog");
    // A list of indexes opens the window for those pages, and the empty list below opens the batch
    // form; the title tells the two apart, as both share one window class.
    EXPECT_NE(dialogs.ShowDeleteWindow(window.GetHWND(), {0}, toTrash), 1);
    EXPECT_EQ(closer.titles, std::vector<QString>{QStringLiteral("删除")});
  }
  {
    CloseWhenShown closer("UISkinPickerDialog");
    EXPECT_NE(dialogs.ShowDeleteWindow(window.GetHWND(), {}, toTrash), 1);
    EXPECT_EQ(closer.titles, std::vector<QString>{QStringLiteral("批量删除")});
  }
  // Neither cancelled delete window may have touched the page list.
  EXPECT_EQ(window.GetFileListCount(), 1);
}

TEST_F(MainWindowTest, TheExportAndBatchWindowsOpenBySkin) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("tools.jpg", 300, 200)});
  // The batch windows work on the ticked pages, so all are ticked before any window is opened.
  window.OnSelectAllClick();
  ProgramToolWindows tools;
  tools.SetOwner(&window);
  // The class name lets the closer find the window, while the title shows that the skin led to the
  // right one: UISkinPickerDialog alone serves three of these skins.
  const struct {
    const char* className;
    const char16_t* skin;
    const char16_t* title;
  } cases[] = {
      {"UISkinPickerDialog", u"TiffDialog.xml", u"生成TIFF"},
      {"UIQuickPdfDialog", u"QuickPDFDialog.xml", u"QuickPdf"},
      {"UI_PNG_Dialog", u"PNGDialog.xml", u"生成PNG"},
      {"UI_BMP_Dialog", u"BMPDialog.xml", u"生成BMP"},
      {"UISkinPickerDialog", u"FlipDialog.xml", u"批量转换模式"},
      {"UISkinPickerDialog", u"HueContrastDialog.xml", u"色相/对比度"},
      {"UIStandardDialog", u"StandardDialog.xml", u"批量规格化"},
      {"UIRenameDialog", u"RenameDialog.xml", u"批量重命名"},
      {"UIWaterMarkDialog", u"WatermarkDialog.xml", u"水印"},
      {"CProCutWindow", u"BatchProCut.xml", u"专业裁剪"},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(QString::fromUtf16(one.skin).toStdString());
    CloseWhenShown closer(one.className);
    const ToolWindowResult done =
        tools.Run(window.GetHWND(), QString::fromUtf16(one.skin), QString::fromUtf16(one.title), {}, {});
    // Closed by the desktop: cancelled, as the close button.
    EXPECT_EQ(done.result, 2);
    // A cancelled tool must report no work at all, or the main window would act on changes that
    // never took place.
    EXPECT_FALSE(done.too_large);
    EXPECT_FALSE(done.pages_changed);
    EXPECT_EQ(done.renamed, 0u);
    EXPECT_EQ(closer.titles, std::vector<QString>{QString::fromUtf16(one.title)});
  }
  {
    // No book pair among the ticked pages: the edge clipping window says so and closes as cancelled.
    CloseWhenShown closer("MsgDialog");
    // The message box is closed by its own class name, and the tool then ends by itself with the
    // cancel result 2.
    EXPECT_EQ(tools.Run(window.GetHWND(), QStringLiteral("BatchEdgeClipping.xml"), QStringLiteral("书籍裁叠边"), {}, {})
                  .result,
              2);
    EXPECT_EQ(closer.titles.size(), 1u);
  }
}

TEST_F(MainWindowTest, TheOcrOptionsAndPageOrderWindowsOpenFromTheProgramsTaskWindow) {
  TestMainWindow& window = Open();
  ProgramTaskWindow tasks;
  {
    CloseWhenShown closer("OcrPromptWindowBefore");
    bool started = false;
    // The callback is what would start the recognition. Closing the prompt must not call it.
    tasks.ShowOcrPrompt(window.GetHWND(), 0, {5, 6}, [&](int, int, int, int) { started = true; });
    EXPECT_EQ(closer.titles, std::vector<QString>{QStringLiteral("提示")});
    EXPECT_FALSE(started);
  }
  {
    CloseWhenShown closer("CPdfListWindow");
    std::vector<std::u16string> files{Jpeg("one.jpg", 100, 80), Jpeg("two.jpg", 100, 80)};
    // OrderPages works on the caller's list, so a copy is kept to show that a cancelled window
    // leaves the order as it was.
    const std::vector<std::u16string> given = files;
    EXPECT_FALSE(tasks.OrderPages(window.GetHWND(), files));
    EXPECT_EQ(closer.titles, std::vector<QString>{QStringLiteral("PDF list")});
    EXPECT_EQ(files, given);
  }
  // Without the task window nothing is queued.
  EXPECT_FALSE(tasks.AddOcrTask(MainTask_INFO{}));
}

TEST_F(MainWindowTest, LoginPromptMessageAsksTheDialogs) {
  TestMainWindow& window = Open();
  // The message is all that is sent; the recording dialogs note the prompt as "login", so no real
  // window opens.
  window.SendMessage(kMsgShowLoginPrompt);
  EXPECT_EQ(dialogs_.shown, std::vector<std::u16string>{u"login"});
}

// Runs the main window against a local TLS server. A program ini in the test folder names that
// server as the scanner service and its certificate authority as the trusted one, and an
// environment variable points the program to this ini.
class MainWindowPushTest : public MainWindowTest {
 protected:
  // The base set-up comes first because root_ is used for the certificates and the ini. The
  // certificates come before the server, which is built from them, and the server before the ini,
  // which needs its address.
  void SetUp() override {
    MainWindowTest::SetUp();
    certificates_ = std::make_unique<http::test::TestCertificates>(root_ / "certificates");
    server_ = std::make_unique<http::test::TestServer>(*certificates_, "good");
    const fs::path ini = root_ / "program.ini";
    ASSERT_TRUE(test_support::write_file(ini, "[Services]\nScannerService = " + server_->base() +
                                                  "/\n[Tls]\nCaFile = " + certificates_->ca().string() + "\n"));
    const char* previous = std::getenv("ORVEX_PROGRAM_INI");
    // The old value is copied into a string, since the pointer from getenv need not stay valid
    // once setenv changes the variable.
    previous_ini_ = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("ORVEX_PROGRAM_INI", ini.c_str(), 1);
  }
  // The base fixture is taken down while the variable still names the test's ini. After that the
  // old value is put back, or the variable removed if it was not set before.
  void TearDown() override {
    MainWindowTest::TearDown();
    if (previous_ini_) {
      ::setenv("ORVEX_PROGRAM_INI", previous_ini_->c_str(), 1);
    } else {
      ::unsetenv("ORVEX_PROGRAM_INI");
    }
  }

  // Declared before the server, so destroyed after it: the server was given a reference to these
  // certificates.
  std::unique_ptr<http::test::TestCertificates> certificates_;
  std::unique_ptr<http::test::TestServer> server_;
  // Empty means that the variable was not set, which is not the same as set to an empty text.
  std::optional<std::string> previous_ini_;
};

TEST_F(MainWindowPushTest, ANewVersionMarksTheSettingsButtonAndTheCheckEndsWithTheWindow) {
  // The server answers the version question from this file, so it has to be written before the
  // window asks.
  ASSERT_TRUE(
      test_support::write_file(server_->folder() / "push-reply", R"({"msg_code":1,"sv":"9.9.9","msg":"9.9.9"})"));
  // The stored software list is emptied so that an entry from an earlier run cannot affect whether
  // the message appears.
  g_conctrlIni.SetString(kPushSection, kPushSoftwareList, u"");
  // Allowed before Open, because the check is created along with the window, as the next line
  // after Open asserts.
  g_nAllowNetwork = 1;
  // Created before the window, so that the push message is caught whenever it comes during the
  // waits below.
  CloseWhenShown closer("MsgPushWindow");
  TestMainWindow& window = Open();
  ASSERT_TRUE(window.HasMessagePushCheck());
  // A newer version turns the software flag from 1 to 0. The answer arrives by network, hence the
  // wait; the firmware flag must stay at 1.
  EXPECT_TRUE(WaitFor([&] { return window.GetSoftwareStateFlag() == 0; }, 30000));
  EXPECT_EQ(window.GetFirmwareStateFlag(), 1);
  auto* settings = dynamic_cast<dui::CButtonUI*>(Control(u"SettingBtn1"));
  ASSERT_NE(settings, nullptr);
  // The button's picture is compared by file name alone, as its full image text may hold more than
  // the name.
  EXPECT_TRUE(settings->GetNormalImage().contains(QStringLiteral("scanner_setting_red_dot.png")));
  EXPECT_TRUE(WaitFor([&] { return closer.titles.size() == 1; }, 30000));
  EXPECT_EQ(server_->requests("v_q.do").size(), 1u);
  // Closed within the test, while the server and the closer still exist, so that ending the check
  // with the window is exercised too.
  CloseWindow();
}

TEST_F(MainWindowPushTest, NoQuestionWhenTheUserKeepsTheProgramOffTheNetwork) {
  TestMainWindow& window = Open();
  EXPECT_FALSE(window.HasMessagePushCheck());
  // Gives a request sent by mistake time to reach the server before its absence is checked.
  Pump(100);
  EXPECT_TRUE(server_->requests("v_q.do").empty());
  EXPECT_EQ(window.GetSoftwareStateFlag(), 1);
}

// The barcode button reads the shown page's codes, here the demo camera's delivery note, and
// shows them in the barcode window over the main window; turned off, the window closes; on a page
// without codes the button turns itself off and no window opens.
TEST_F(MainWindowTest, TheBarcodeButtonShowsTheCodesOfTheShownPage) {
  const fs::path note = fs::path(startup_test::ProgramFolder().toStdString()) / "demo_camera" / "09-codes.jpg";
  ASSERT_TRUE(fs::exists(note)) << note;
  fs::copy_file(note, root_ / "1-note.jpg");
  ProgramBarcodes barcodes;
  // The real barcode object is handed to the fixture before Open, so that the window is built with
  // it.
  barcodes_ = &barcodes;
  TestMainWindow& window = Open();
  ImportAndWait({(root_ / "1-note.jpg").u16string(), Jpeg("2-blank.jpg", 400, 300)});
  auto* button = dynamic_cast<dui::COptionUI*>(Control(u"btnBarcode"));
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(WaitFor([&] { return window.GetCurrentPage() == 0; }));

  button->Selected(true);
  // The window appears some time after the click, so both the object and its native handle are
  // awaited before anything is read from it.
  ASSERT_TRUE(WaitFor([&] { return barcodes.Window() && barcodes.Window()->GetHWND(); }));
  const std::deque<std::u16string> shown = barcodes.Window()->Codes();
  // Compared as sets, since the order in which the two codes are found does not matter.
  EXPECT_EQ(std::set<std::u16string>(shown.begin(), shown.end()),
            (std::set<std::u16string>{u"ORVEX DEMO DELIVERY 4471 / 12 BOXES ARCHIVAL FOLDERS", u"2004471000123"}));
  EXPECT_EQ(barcodes.Window()->GetWidget()->parentWidget(), window.GetWidget());
  // Lets the window finish laying out and painting before its picture is saved.
  Pump(200);
  startup_test::SaveScreenshot(barcodes.Window()->GetPaintManager(), QStringLiteral("main_window_barcodes"),
                               QStringLiteral("mainwindow"));

  button->Selected(false);
  EXPECT_TRUE(WaitFor([&] { return barcodes.Window() == nullptr; }));

  // The barcode window is already closed here, so a window seen after the next click could come
  // only from the blank page.
  window.GetFileList()->SelectItem(1);
  ASSERT_TRUE(WaitFor([&] { return window.GetCurrentPage() == 1; }));
  button->Selected(true);
  Pump(200);
  EXPECT_EQ(barcodes.Window(), nullptr);
  EXPECT_FALSE(button->IsSelected());
}

}  // namespace
}  // namespace main_window_test
