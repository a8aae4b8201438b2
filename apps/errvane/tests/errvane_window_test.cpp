// The report window offscreen: the controls the code looks up, which links show, cancel and
// closing; the whole run from the accepted dump to the clean-up; the e-mail rule.
#include <foundation/email_rule.h>
#include <errvane_wnd.h>
#include <report_program.h>
#include <test_support/files.h>
#include <test_support/temporary_folder.h>
#include <window_test_support.h>

#include <dui/basic_controls.h>
#include <dui/edit.h>
#include <dui/rich_edit.h>
#include <dui/find_control.h>

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using startup_test::SaveScreenshot;
using startup_test::WaitUntil;
using test_support::read_file;
using test_support::write_file;

namespace {

constexpr DWORD kModelessStyle = dui::WS_POPUP | dui::WS_VISIBLE | dui::WS_SYSMENU;

// The paths need not exist: the tests that use them look at the links and at closing, and no link
// is clicked.
ReportFiles MainLogAndDump() {
  ReportFiles files;
  files.Add(kMainLog, u"/tmp/OrvexTemp/2026-12-18.log");
  files.Add(kDumpFile, u"/tmp/OrvexInfo/crash.dmp");
  return files;
}

// Creation alone is not enough for the tests: it waits until the skin has a root control and the
// widget is visible, so a lookup straight afterwards finds the controls.
bool Open(CErrvaneWnd& window) {
  if (!window.Create(nullptr, QStringLiteral("Error Report"), kModelessStyle, 0)) return false;
  window.CenterWindow();
  return WaitUntil([&] { return window.GetPaintManager().GetRoot() && window.GetWidget()->isVisible(); });
}

// The click is queued, not made at once, so that it runs inside the event loop that ShowModal
// starts afterwards. The window is captured by reference and has to outlive the queued call.
void Click(CErrvaneWnd& window, const char16_t* name) {
  QMetaObject::invokeMethod(
      qApp, [&window, name] { window.GetPaintManager().FindControl(QString::fromUtf16(name))->Activate(); },
      Qt::QueuedConnection);
}

// A renamed control in the skin would not stop the window from opening, because its code skips
// what it cannot find. This test is what makes such a loss visible.
TEST(ErrvaneWindow, HasEveryControlItLooksUpAndShowsOnlyThePresentFilesLinks) {
  CErrvaneWnd window(u"zho");
  window.SetReportFiles(MainLogAndDump());
  ASSERT_TRUE(Open(window)) << window.GetSkinError().toStdString();
  dui::CPaintManagerUI& pm = window.GetPaintManager();
  EXPECT_NE(dui::FindControlAs<dui::CRichEditUI>(pm, u"SignUploadProblem"), nullptr);
  for (const char16_t* edit : {u"SignUploadFirstName", u"SignUploadLastName", u"SignUploadMailBox"})
    EXPECT_NE(dui::FindControlAs<dui::CEditUI>(pm, edit), nullptr);
  for (const char16_t* button : {u"SignUploadOk", u"SignUploadCancel", u"closebtn"})
    EXPECT_NE(dui::FindControlAs<dui::CButtonUI>(pm, button), nullptr);
  // The two files give present = 1 | 8 = 9, so the kinds 2, 4 and 16 are hidden. JpgFileSource
  // belongs to no kind, and InitWindow hides it in every case.
  const struct {
    const char16_t* name;
    bool visible;
  } links[] = {{u"LogFile", true},         {u"DmpFile", true},       {u"LogFile_JWApp", false},
               {u"LogFile_ImgPro", false}, {u"LogFile_Cvex", false}, {u"JpgFileSource", false}};
  for (const auto& link : links) {
    dui::CButtonUI* control = dui::FindControlAs<dui::CButtonUI>(pm, link.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->IsVisible(), link.visible) << QString::fromUtf16(link.name).toStdString();
  }
  // These texts are there for the screenshot and are not checked.
  dui::FindControlAs<dui::CRichEditUI>(pm, u"SignUploadProblem")
      ->SetText(QStringLiteral("扫描时程序突然关闭。\n正在保存第三页。"));
  dui::FindControlAs<dui::CEditUI>(pm, u"SignUploadMailBox")->SetText(QStringLiteral("reader@example.com"));
  // The condition never holds, so this simply lets events run for the whole time limit before the
  // picture is taken.
  WaitUntil([] { return false; }, 200);
  SaveScreenshot(window, QStringLiteral("errvane_window"), QStringLiteral("errvane"));
}

// With all five kinds added, present is 1 + 2 + 4 + 8 + 16 = 31, so each link should show. The
// language code decides which skin folder is read, so a folder without the skin, or a skin without
// one of the links, fails here.
TEST(ErrvaneWindow, EveryLanguageFolderHasTheSkinWithAllLinks) {
  ReportFiles all = MainLogAndDump();
  all.Add(kJWAppLog, u"/tmp/a_JWApp.log");
  all.Add(kImgProLog, u"/tmp/a_ImgPro.log");
  all.Add(kCameraLog, u"/tmp/camvex.log");
  for (const char16_t* language : {u"zho", u"eng", u"jpn", u"rus"}) {
    CErrvaneWnd window(language);
    window.SetReportFiles(all);
    ASSERT_TRUE(Open(window)) << window.GetSkinError().toStdString();
    for (const char16_t* link : {u"LogFile", u"DmpFile", u"LogFile_JWApp", u"LogFile_ImgPro", u"LogFile_Cvex"})
      EXPECT_TRUE(window.GetPaintManager().FindControl(QString::fromUtf16(link))->IsVisible());
    WaitUntil([] { return false; }, 100);
    SaveScreenshot(window, QStringLiteral("errvane_window_") + QString::fromStdU16String(language),
                   QStringLiteral("errvane"));
  }
}

// Both buttons go through the same branch of OnClickControl, and a fresh window is used for each.
TEST(ErrvaneWindow, CancelAndCloseEndWithResultTwo) {
  for (const char16_t* button : {u"SignUploadCancel", u"closebtn"}) {
    CErrvaneWnd window(u"eng");
    window.SetReportFiles(MainLogAndDump());
    ASSERT_TRUE(Open(window));
    // Queued before ShowModal, which does not return until the window has closed.
    Click(window, button);
    window.ShowModal();
    EXPECT_EQ(window.GetResult(), CErrvaneWnd::kResultNotSent);
    EXPECT_EQ(window.GetHWND(), nullptr);
  }
}

// Runs the real sequence with a log and a dump on disk. Closing the window sends nothing, so the
// test also shows that the dump is deleted without having been sent.
TEST(ErrvaneRun, GathersTheLogsShowsTheWindowAndCleansUpWhenClosed) {
  test_support::TemporaryFolder data;
  // Set before AcceptedInfoFolder is called, so that the info and temporary folders are found
  // under this test's own folder and not in the user's data.
  setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  const fs::path info = data / "OrvexInfo";
  fs::create_directories(info / "QJ_log");
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  // tm_year counts from 1900 and tm_mon from 0, and the numbers are not padded: 5 March 2026 gives
  // 2026-3-5_JWApp.log. The name has to match the one the program builds for the day, or no copy
  // is made.
  const std::string log = std::to_string(today.tm_year + 1900) + "-" + std::to_string(today.tm_mon + 1) + "-" +
                          std::to_string(today.tm_mday) + "_JWApp.log";
  ASSERT_TRUE(write_file(info / "QJ_log" / log, "jwapp"));
  ASSERT_TRUE(write_file(info / "crash.dmp", "dump"));

  const std::u16string infoFolder = AcceptedInfoFolder(info / "crash.dmp");
  ASSERT_FALSE(infoFolder.empty());
  bool copiedWhileShown = false;
  QWidget* shown = nullptr;
  // RunErrorReport blocks until the window closes, so the checks made while it is open have to
  // come from a timer that fires inside its event loop.
  QTimer poll;
  // The window is closed as the window manager would close it.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      // The test on shown lets this act once, though the timer keeps firing until the window is
      // gone.
      if (widget->isVisible() && widget->windowTitle() == u"Error Report" && !shown) {
        shown = widget;
        // Read now because the copy is deleted before RunErrorReport returns.
        copiedWhileShown = read_file(data / "OrvexTemp" / log) == "jwapp";
        // Queued so that the walk over the widgets ends before the window starts to close.
        QMetaObject::invokeMethod(
            widget, [widget] { widget->close(); }, Qt::QueuedConnection);
      }
    }
  });
  poll.start(50);
  EXPECT_EQ(RunErrorReport(info / "crash.dmp", infoFolder, startup_test::ProgramFolder().toStdU16String()), 0);
  poll.stop();
  unsetenv("XDG_DATA_HOME");

  // The pointer is compared with null and not followed, since the widget may be gone by now.
  EXPECT_NE(shown, nullptr);
  EXPECT_TRUE(copiedWhileShown);
  EXPECT_FALSE(fs::exists(info / "crash.dmp"));
  EXPECT_FALSE(fs::exists(data / "OrvexTemp" / log));
  // The clean-up removes the listed copy; the original log in QJ_log was never on the list and has
  // to survive.
  EXPECT_EQ(read_file(info / "QJ_log" / log), "jwapp");
}

// "@example.com" has 12 units, so 244 letters before it make exactly 256, the longest address
// accepted. One more letter makes 257 and is refused.
TEST(ReportEMail, OneTo256UnitsOfTheAddressPattern) {
  const std::u16string longest = std::u16string(256 - 12, u'a') + u"@example.com";
  const struct {
    std::u16string address;
    bool valid;
  } cases[] = {
      {u"reader@example.com", true},
      {u"first.last_1-2@mail.example.co", true},
      {longest, true},
      {u"a" + longest, false},
      {u"", false},
      {u"reader@example", false},  // no dot after "@"
      {u"reader@@example.com", false},
      {u"reader@example.com ", false},
      {u"léa@example.com", false},
      {u"reader@example..com", false},
      {u"@example.com", false},
  };
  // The address is printed on failure, since the cases share this one line.
  for (const auto& one : cases)
    EXPECT_EQ(IsValidEMailAddress(one.address), one.valid) << QString::fromStdU16String(one.address).toStdString();
}

}  // namespace
