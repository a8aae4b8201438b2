// The main window's start and its private messages on the real window with recording
// stand-ins: "windowinit" by table, imports, scan merges, selection, removal, video frames,
// the task window and the account.
#include <algorithm>
#include <app_paths.h>
#include <conctrl_ini.h>
#include <dui/basic_controls.h>
#include <movanx/movanx.h>
#include <page_list.h>
#include <program_globals.h>
#include <startup.h>
#include <win/text.h>

#include "main_window_fixture.h"
#include "ocr/main_task.h"
#include "program_messages.h"
#include "window_test_support.h"

namespace main_window_test {
namespace {

// The settings are written before each Open because they are read during the window's start. A
// colour name that is not recognised gives mode 1, as "model_unknown" shows. The quality is the
// number the text begins with: "3" gives 3, "12x" gives 12, and "x", which has no leading digits,
// gives 0.
TEST_F(MainWindowTest, StartReadsTheScanSettingsByTable) {
  struct Case {
    const char16_t* colour;
    const char16_t* quality;
    int colour_mode;
    int storage_quality;
  } cases[] = {{u"model_auto", u"3", 7, 3}, {u"model_unknown", u"x", 1, 0}, {u"model_gray", u"12x", 4, 12}};
  for (const Case& c : cases) {
    g_conctrlIni.SetString(u"ScanModel", u"ScanModel_Name", c.colour);
    g_conctrlIni.SetString(u"PicStorageQuality", u"Set_System_PicStorageQuality", c.quality);
    g_conctrlIni.SetInt(u"ScanParam", u"ScanParam_MultiTarget", 1);
    Open();
    EXPECT_EQ(g_nScanColorMode, c.colour_mode);
    EXPECT_EQ(g_nStorageQuality, c.storage_quality);
    EXPECT_EQ(g_nMultiTarget, 1);
    // This test writes no setting for the finger mode, so 1 is the value the start arrives at
    // without one from here.
    EXPECT_EQ(g_nFingerMode, 1);
    // Each row needs a fresh start, so the window is closed before the next round changes the
    // settings and opens again.
    CloseWindow();
  }
}

TEST_F(MainWindowTest, StartKeepsTheStorageFolderWhenTheStoredOneIsGone) {
  // Taken before the first Open, so the comparison shows that a stored path to a folder that does
  // not exist leaves the earlier one in force.
  const std::u16string before = g_appPaths.storageFolder;
  g_conctrlIni.SetString(u"InitStoredInformation", u"StoredInfo_SavePath_ScanPath",
                         win::utf8_to_utf16((root_ / "gone").string()));
  Open();
  EXPECT_EQ(g_appPaths.storageFolder, before);
  CloseWindow();

  // The folder must exist by the time the window starts. The stored value is then taken over word
  // for word, which makes existence the only difference between the two halves of this test.
  std::filesystem::create_directories(root_ / "chosen");
  g_conctrlIni.SetString(u"InitStoredInformation", u"StoredInfo_SavePath_ScanPath",
                         win::utf8_to_utf16((root_ / "chosen").string()));
  Open();
  EXPECT_EQ(g_appPaths.storageFolder, win::utf8_to_utf16((root_ / "chosen").string()));
}

// The empty state is a swap of pairs: ToolBar1rowTemp stands where ToolBar1row would be, and
// ScannerListTip where ScannerList would be. Both halves of each pair are checked, since showing
// one without hiding the other would leave the two on screen together.
TEST_F(MainWindowTest, StartShowsTheEmptyStateWithTheVersionAndTheToolsOff) {
  TestMainWindow& window = Open();
  EXPECT_EQ(Control(u"MainVersion")->GetText(), QStringLiteral("主程序版本：Orvex_1.0.241126(FRE11)"));
  EXPECT_TRUE(Visible(u"ToolBar1rowTemp"));
  EXPECT_FALSE(Visible(u"ToolBar1row"));
  EXPECT_TRUE(Visible(u"ScannerListTip"));
  EXPECT_FALSE(Visible(u"ScannerList"));
  for (const char16_t* name :
       {u"t2_arrow", u"t4_lr", u"t2_rect", u"t2_cut", u"t2_Rotate", u"Printer", u"auxProcess", u"btnBarcode"}) {
    EXPECT_FALSE(Enabled(name)) << QString::fromUtf16(name).toStdString();
  }
  for (const char16_t* name : {u"SelectPICFile", u"UserQuit", u"UserLogin", u"batch_BMP", u"hor_batch_png", u"btnLogin",
                               u"btnUserInfo", u"ToolTab"}) {
    EXPECT_FALSE(Visible(name)) << QString::fromUtf16(name).toStdString();
  }
  EXPECT_TRUE(window.HasKeyboardHook());
  EXPECT_NE(window.GetTaskWindow(), nullptr);
  // An empty question list shows that the start ran through without any of the warnings the next
  // tests provoke.
  EXPECT_TRUE(prompts_.questions.empty());
  startup_test::SaveScreenshot(window, QStringLiteral("main_window_start"), QStringLiteral("mainwindow"));
}

// "zho_nan" begins with "zho" but has to get the English text, so a comparison by prefix would
// fail here. Only the whole code "zho" selects the Chinese warning.
TEST_F(MainWindowTest, StorageWarningIsChineseOnlyForExactlyZho) {
  storageFolderReady = 0;
  for (const char16_t* code : {u"zho_nan", u"zho"}) {
    g_strLanguageCode = code;
    // The recorder lives for the whole test, so without this the second round would count the
    // first round's warning as well.
    prompts_.questions.clear();
    Open();
    ASSERT_EQ(prompts_.questions.size(), 1u);
    // The two sides must differ: for "zho_nan" the text starts in English (true) and the code is
    // not "zho" (false); for "zho" it is the other way round.
    EXPECT_NE(prompts_.questions[0].startsWith(QStringLiteral("The system default")), code == std::u16string(u"zho"))
        << QString::fromUtf16(code).toStdString();
    CloseWindow();
  }
  // The language code and the folder flag are program globals that outlive this window, so they
  // are set back to no language and a ready folder.
  g_strLanguageCode.clear();
  storageFolderReady = 1;
}

// The start is made to fail by emptying the folder path before Open. After its warning the window
// has to go away by itself; the test never calls CloseWindow and only handles messages until the
// handle is no longer a window.
TEST_F(MainWindowTest, UnusableInfoFolderWarnsAndClosesWithOne) {
  roamingAppDataFolder.clear();
  TestMainWindow& window = Open();
  ASSERT_FALSE(prompts_.questions.empty());
  EXPECT_EQ(prompts_.questions[0], QStringLiteral("Windows系统路径不可用，请确认系统设置或联系售后！"));
  EXPECT_TRUE(WaitFor([&] { return !dui::IsWindow(window.GetHWND()); }));
}

TEST_F(MainWindowTest, KeyboardHookFollowsTheModalDialogMessages) {
  TestMainWindow& window = Open();
  ASSERT_TRUE(window.HasKeyboardHook());
  // Removal is sent, so its effect is checked on the next line. Installation below is posted and
  // takes effect only once the message loop runs, which is why that half waits.
  window.SendMessage(kMsgRemoveKeyboardHook);
  EXPECT_FALSE(window.HasKeyboardHook());
  EXPECT_EQ(g_hKeyboardHook, 0u);
  window.PostMessage(kMsgInstallKeyboardHook);
  EXPECT_TRUE(WaitFor([&] { return window.HasKeyboardHook(); }));
  EXPECT_EQ(g_hKeyboardHook, win::KeyboardFilterId{g_hKeyboardHook});
}

// An import has to leave several records in step: the global page units, the window's own file
// list, and the current page, which is held both by the window and in g_nCurrentPage. The toolbars
// swap back from the empty state at the same time.
TEST_F(MainWindowTest, ImportListsThePagesAndShowsTheFirst) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 800, 600), Jpeg("b.jpg", 600, 800), Jpeg("c.jpg", 1200, 900)});
  EXPECT_EQ(g_vecImageUnits.size(), 3u);
  EXPECT_EQ(window.GetPageFiles().size(), 3u);
  EXPECT_EQ(window.GetCurrentPage(), 0);
  EXPECT_EQ(g_nCurrentPage.load(), 0);
  EXPECT_EQ(g_nListReady, 1);
  EXPECT_TRUE(Visible(u"ToolBar1row"));
  EXPECT_FALSE(Visible(u"ToolBar1rowTemp"));
  EXPECT_TRUE(Enabled(u"t2_rect"));
  EXPECT_TRUE(Enabled(u"closebtn"));
  EXPECT_FALSE(Visible(u"PicIntensityLayout"));
  // Display mode 2 goes with t4_ud visible and t4_lr hidden; the two buttons share one place and
  // change with the mode.
  EXPECT_EQ(window.GetDisplayMode(), 2);
  EXPECT_TRUE(Visible(u"t4_ud"));
  EXPECT_FALSE(Visible(u"t4_lr"));
  // Imported pages have no base data for assisted processing.
  EXPECT_FALSE(Enabled(u"auxProcess"));
  EXPECT_FALSE(Visible(u"SignUpload"));
}

TEST_F(MainWindowTest, AnImportWithoutPagesOnlyGivesAddFileBack) {
  TestMainWindow& window = Open();
  // Switched off by hand, as if an import were running, so that the message's only visible effect
  // can be seen. No page was added, so the list stays at 0 and the empty toolbar remains.
  Control(u"AddFile")->SetEnabled(false);
  window.PostMessage(kMsgImportPagesReady);
  EXPECT_TRUE(WaitFor([&] { return Enabled(u"AddFile"); }));
  EXPECT_EQ(window.GetFileListCount(), 0);
  EXPECT_TRUE(Visible(u"ToolBar1rowTemp"));
}

// Builds a page unit the way these tests put a scan result into the global list: only the file and
// the scan style are set, the rest keeps its defaults.
ImageUnitCells ScannedPage(const std::u16string& file) {
  ImageUnitCells page;
  page.filePath = file;
  page.scanStyle = 2;
  return page;
}

// The imported pages hold indexes 0 and 1, so the two scans land on 2 and 3. The window must
// select 2, the first of the new ones, and report 2 merged pages.
TEST_F(MainWindowTest, ScanMergeInAppendModeSelectsTheFirstNewPage) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 400, 300), Jpeg("b.jpg", 400, 300)});
  g_vecImageUnits.append(ScannedPage(Jpeg("scan1.jpg", 400, 300)));
  g_vecImageUnits.append(ScannedPage(Jpeg("scan2.jpg", 400, 300)));
  g_nScanMode = kScanAppend;
  // With no current page set, index 2 can only come from the merge itself and not from an earlier
  // selection.
  g_nCurrentPage = -1;
  window.PostMessage(kMsgScanMerged);
  // Both conditions are awaited together, because the list may reach four entries before the
  // selection has moved.
  ASSERT_TRUE(WaitFor([&] { return window.GetFileListCount() == 4 && window.GetCurrentPage() == 2; }));
  EXPECT_EQ(window.GetMergedCount(), 2);
  EXPECT_EQ(window.GetPageFiles().size(), 4u);
  EXPECT_TRUE(Enabled(u"closebtn"));
}

TEST_F(MainWindowTest, ScanMergeReplacingTheCurrentPageKeepsItSelected) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 400, 300), Jpeg("b.jpg", 400, 300), Jpeg("c.jpg", 400, 300)});
  window.ShowPage(1, 0);
  ASSERT_EQ(window.GetCurrentPage(), 1);
  g_nScanMode = kScanReplaceCurrent;
  window.PostMessage(kMsgScanMerged);  // the page count did not change
  // The expected state is the one already there, so there is no change to wait for. Handling
  // messages for 200 ms gives a wrong reselection or an extra list entry time to appear.
  Pump(200);
  EXPECT_EQ(window.GetCurrentPage(), 1);
  EXPECT_EQ(window.GetFileListCount(), 3);
}

TEST_F(MainWindowTest, ScanMergeInInsertModeSelectsTheInsertedPage) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 400, 300), Jpeg("b.jpg", 400, 300)});
  // Inserting at 1 moves b.jpg to index 2, giving a, inserted, b. The units and g_nCurrentPage are
  // set before the message is posted, because the window works from them when it handles it.
  g_vecImageUnits.insert(1, {ScannedPage(Jpeg("inserted.jpg", 400, 300))});
  g_nScanMode = kScanInsert;
  g_nCurrentPage = 1;
  window.PostMessage(kMsgScanMerged);
  ASSERT_TRUE(WaitFor([&] { return window.GetPageFiles().size() == 3; }));
  // Three files in the list do not yet prove that the selection has settled, so remaining messages
  // are handled before the page is checked.
  Pump(200);
  EXPECT_EQ(window.GetCurrentPage(), 1);
  EXPECT_EQ(window.GetPageFiles()[1], win::utf8_to_utf16((root_ / "in/inserted.jpg").string()));
}

TEST_F(MainWindowTest, SelectingThePageWaitsWhileAssistedProcessingOwnsTheView) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 400, 300), Jpeg("b.jpg", 400, 300)});
  // Assisted processing counts as owning the view while its pane is shown. The message then leaves
  // the window on page 0 although g_nCurrentPage is already 1; the two may differ until the pane
  // is hidden and the message comes again.
  Control(u"ToolTab")->SetVisible(true);
  Control(u"ToolPane_AuxProcess")->SetVisible(true);
  g_nCurrentPage = 1;
  window.SendMessage(kMsgSelectCurrentPage);
  EXPECT_EQ(window.GetCurrentPage(), 0);
  Control(u"ToolPane_AuxProcess")->SetVisible(false);
  window.SendMessage(kMsgSelectCurrentPage);
  EXPECT_EQ(window.GetCurrentPage(), 1);
}

TEST_F(MainWindowTest, RemovingTheLastPageGivesTheEmptyState) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("only.jpg", 400, 300)});
  // The unit leaves the global list first and the message then names the index it had. With no
  // page left, both records of the current page must become -1, not 0, which would name a page
  // that does not exist.
  g_vecImageUnits.erase(0);
  window.SendMessage(kMsgPageDeleted, 0);
  EXPECT_EQ(window.GetFileListCount(), 0);
  EXPECT_TRUE(window.GetPageFiles().empty());
  EXPECT_EQ(window.GetCurrentPage(), -1);
  EXPECT_EQ(g_nCurrentPage.load(), -1);
  EXPECT_TRUE(Visible(u"ToolBar1rowTemp"));
  EXPECT_FALSE(Visible(u"ToolBar1row"));
  EXPECT_TRUE(Visible(u"ScannerListTip"));
  EXPECT_FALSE(Enabled(u"t2_rect"));
}

TEST_F(MainWindowTest, VideoFramesAreThinnedAndTheTimeShown) {
  TestMainWindow& window = Open();
  window.SetPlayState(1);
  window.SetVideoDuration(130);
  // The vector is sized once and never grows, so the packets' addresses stay valid and serve as
  // their identity in the recorded lists.
  std::vector<GRABBER_FRAME_PACKET> packets(9);
  for (std::size_t i = 0; i < packets.size(); ++i) {
    // Every third frame is dropped, which would hit the third, sixth and ninth. The sixth is
    // exempt because of its kind, so two of nine are freed and seven are played.
    packets[i].kind = i == 5 ? 2 : 0;  // the sixth is the end of playback
    packets[i].timestamp = 65'000;
    window.SendMessage(kMsgVideoFrame, reinterpret_cast<WPARAM>(&packets[i]));
  }
  // Frames 3 and 9 are dropped; the sixth is of kind 2 and shown.
  EXPECT_EQ(video_.freed,
            (std::vector<WPARAM>{reinterpret_cast<WPARAM>(&packets[2]), reinterpret_cast<WPARAM>(&packets[8])}));
  EXPECT_EQ(video_.played.size(), 7u);
  // 65,000 ms are 65 s, shown as 00:01:05. Against the duration of 130 s that is half, so the
  // slider stands at 50.
  EXPECT_EQ(Control(u"labelPlayTime1")->GetText(), QStringLiteral("00:01:05"));
  EXPECT_EQ(static_cast<dui::CSliderUI*>(Control(u"sliderPlay"))->GetValue(), 50);
  // The video is shown right of the page list.
  EXPECT_EQ(video_.last_display.left, Control(u"TelescopicMenu")->GetPos().right + 6);

  // A frame can still arrive after playback has ended. It must be handed back through FreePacket,
  // or its memory would have no one left to release it.
  window.SetPlayState(0);
  GRABBER_FRAME_PACKET stopped{};
  window.SendMessage(kMsgVideoFrame, reinterpret_cast<WPARAM>(&stopped));
  EXPECT_EQ(video_.freed.back(), reinterpret_cast<WPARAM>(&stopped));
}

// The buttons exclude one another. Completion reported with no task in the list shows
// MainTaskNone, and an unknown state such as 7 hides all three.
TEST_F(MainWindowTest, TaskStateShowsOneButton) {
  TestMainWindow& window = Open();
  struct Case {
    WPARAM state;
    const char16_t* shown;
  } cases[] = {{0, u"MainTaskNone"}, {1, u"MainTaskProcess"}, {SHOW_TASK_COMPLETE, u"MainTaskNone"}, {7, nullptr}};
  for (const Case& c : cases) {
    window.SendMessage(kMsgTaskState, c.state);
    for (const char16_t* name : {u"MainTaskNone", u"MainTaskProcess", u"MainTaskComplete"}) {
      // A row without a button has a null name; the test for it comes first, so no string is
      // compared with null and all three buttons are expected hidden.
      EXPECT_EQ(Visible(name), c.shown && std::u16string(name) == c.shown) << c.state;
    }
  }
  // The completion message is checked against the task list: while one task is still waiting, the
  // process button is shown and no notice appears. Only when that task is completed does the same
  // message show the complete button and give one notice.
  MainTask_INFO waiting;
  waiting.nStatus = TaskStatus_Waiting;
  MainTaskList.append(waiting);
  window.SendMessage(kMsgTaskState, SHOW_TASK_COMPLETE);
  EXPECT_TRUE(Visible(u"MainTaskProcess"));
  EXPECT_TRUE(prompts_.notices.empty());
  MainTaskList.set_status(MainTaskList.size() - 1, TaskStatus_Completed);
  window.SendMessage(kMsgTaskState, SHOW_TASK_COMPLETE);
  EXPECT_TRUE(Visible(u"MainTaskComplete"));
  ASSERT_EQ(prompts_.notices.size(), 1u);
  EXPECT_EQ(prompts_.notices[0], QStringLiteral("后台任务执行完毕！"));
}

TEST_F(MainWindowTest, TaskWindowFliesIntoItsButtonInTenSteps) {
  TestMainWindow& window = Open();
  const HWND task = window.GetTaskWindow();
  ASSERT_NE(task, nullptr);
  dui::ShowWindow(task, true);
  // The flight is prepared as a path of ten points and then played step by step while messages are
  // handled. The slide target doubles as the running flag: it becomes null when the last step is
  // done, and the window survives, only smaller.
  window.SendMessage(kMsgFlyTaskWindow, 1);
  EXPECT_EQ(window.GetSlidePathSize(), 10u);
  EXPECT_EQ(window.GetSlideTarget(), task);
  ASSERT_TRUE(WaitFor([&] { return window.GetSlideTarget() == nullptr; }));
  EXPECT_TRUE(dui::IsWindow(task));
  EXPECT_LT(dui::GetWindowRect(task).right - dui::GetWindowRect(task).left, 400);

  // Without a target nothing moves and nothing is closed.
  window.SendMessage(kMsgFlyTaskWindow, 0);
  // The path is emptied as well, so no points of the earlier flight remain; the pump then gives a
  // leftover step the chance to show itself.
  EXPECT_EQ(window.GetSlidePathSize(), 0u);
  Pump(100);
  EXPECT_TRUE(dui::IsWindow(task));
}

TEST_F(MainWindowTest, LogOutOnAFamilyEightDeviceAbroadAsksToLogIn) {
  // The device and region globals are kept and put back at the end, since other tests in the same
  // process read the same variables.
  const std::u16string device = g_deviceId;
  const int overseas = g_bOverseasDevice;
  g_deviceId = u"KDU0123456789";
  g_bOverseasDevice = 1;
  TestMainWindow& window = Open();
  account_.web_open = true;
  window.SendMessage(kMsgLoggedOut);
  EXPECT_FALSE(account_.web_open);
  EXPECT_EQ(g_conctrlIni.GetString(u"UserInfo", u"IsLogin", u""), u"false");
  EXPECT_TRUE(Visible(u"btnLogin"));
  EXPECT_FALSE(Visible(u"btnUserInfo"));
  // Only entries named "login" are counted, so another dialog recorded meanwhile would not disturb
  // the result.
  const auto prompts = [&] { return std::count(dialogs_.shown.begin(), dialogs_.shown.end(), u"login"); };
  EXPECT_TRUE(WaitFor([&] { return prompts() == 1; }));

  // With the region flag off, the same message must not ask again: the count stays at 1 after 100
  // ms of messages.
  g_bOverseasDevice = 0;
  window.SendMessage(kMsgLoggedOut);
  Pump(100);
  EXPECT_EQ(prompts(), 1);
  g_deviceId = device;
  g_bOverseasDevice = overseas;
}

TEST_F(MainWindowTest, AccountRepliesReachTheAccountAndItsButtons) {
  TestMainWindow& window = Open();
  window.SendMessage(kMsgLoginFinished);
  // The request for the user's details is not expected at once on return from the message, so it
  // is awaited; the page openings below are recorded by the time SendMessage returns.
  EXPECT_TRUE(WaitFor([&] { return account_.requests == 1; }));
  window.SendMessage(kMsgOpenLoginPage);
  window.SendMessage(kMsgOpenPersonalPage);
  EXPECT_EQ(account_.pages, (std::vector<int>{1, 3}));
  account_.info.name = QStringLiteral("Ada");
  window.SendMessage(kMsgShowUserInfo);
  EXPECT_TRUE(Visible(u"btnUserInfo"));
  EXPECT_FALSE(Visible(u"btnLogin"));
  EXPECT_EQ(Control(u"btnUserInfo")->GetText(), QStringLiteral("Ada"));
  window.SendMessage(kMsgShowLoginButton);
  EXPECT_TRUE(Visible(u"btnLogin"));
  window.SendMessage(kMsgNoNetwork);
  ASSERT_EQ(prompts_.questions.size(), 1u);
}

}  // namespace
}  // namespace main_window_test
