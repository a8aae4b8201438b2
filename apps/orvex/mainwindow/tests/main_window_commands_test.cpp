// The main window's notifications on the real window with recording stand-ins: the routing while
// the busy window exists, closing, the scan and import commands, the dialogs of other areas and
// video playback.
#include <app_paths.h>
#include <dui/basic_controls.h>
#include <dui/runtime.h>
#include <movanx/movanx.h>
#include <image_files.h>
#include <page_list.h>
#include <start_mode_chooser.h>
#include <test_support/file_size_limit.h>
#include <test_support/files.h>
#include <win/text.h>

#include <QWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "imageviews/image_control_ex.h"
#include "main_window_fixture.h"
#include "ocr/main_task.h"
#include "program_messages.h"

namespace main_window_test {
namespace {

// Looks the control up by name and sends its click through the paint manager, so no mouse position
// is involved. A missing name fails with that name in the message, but the fatal assertion leaves
// only this helper: the calling test runs on.
void Click(TestMainWindow& window, const char16_t* name) {
  dui::CControlUI* control = window.GetPaintManager().FindControl(QString::fromUtf16(name));
  ASSERT_NE(control, nullptr) << QString::fromUtf16(name).toStdString();
  window.GetPaintManager().SendNotify(control, QStringLiteral("click"));
}

// The close button and Escape alike: Escape closed the program at once, pages and tasks and all.
TEST_F(MainWindowTest, CloseIsRefusedWhileTasksWaitAndAskedOtherwise) {
  TestMainWindow& window = Open();
  const std::function<void()> closes[] = {
      [&] { Click(window, u"closebtn"); },
      [&] { window.SendMessage(dui::WM_KEYDOWN, dui::VK_ESCAPE, 0); },
  };
  for (const auto& close : closes) {
    prompts_.questions.clear();
    // 1 is the confirming answer, as the confirmed close below shows. With it set, a window that
    // stays open proves that waiting tasks refuse the close whatever the user answers.
    prompts_.answer = 1;
    MainTask_INFO waiting;
    waiting.nStatus = TaskStatus_Waiting;
    const std::size_t task = MainTaskList.append(waiting);
    close();
    // The task is finished before the assertions, because a fatal one would leave the test with a
    // waiting task still in the list. The second close then also shows that a completed task does
    // not block: it gets the ordinary question.
    MainTaskList.set_status(task, TaskStatus_Completed);
    ASSERT_EQ(prompts_.questions.size(), 1u);
    EXPECT_EQ(prompts_.questions[0], QStringLiteral("后台任务尚未执行完毕，不可退出软件。"));
    EXPECT_FALSE(window.HasBusyWindow());

    // 2 declines. The questions are not cleared between the two closes, so the second prompt is
    // entry 1 and the count reaches 2.
    prompts_.answer = 2;
    close();
    ASSERT_EQ(prompts_.questions.size(), 2u);
    EXPECT_EQ(prompts_.questions[1], QStringLiteral("缓存数据将被清空，确定退出？"));
    EXPECT_FALSE(window.HasBusyWindow());
    // Messages run for a moment before the check, so that a close that was merely posted would
    // have taken effect by now.
    Pump(100);
    EXPECT_TRUE(dui::IsWindow(window.GetHWND()));
  }
}

TEST_F(MainWindowTest, ConfirmedCloseEmptiesTheTempFolderAndIgnoresClicksMeanwhile) {
  TestMainWindow& window = Open();
  // The nested folder makes the removal work on a tree that is not empty.
  std::filesystem::create_directories(root_ / "temp" / "work");
  prompts_.answer = 1;
  Click(window, u"closebtn");
  // Fatal, because the two clicks below only mean something while the busy window exists.
  ASSERT_TRUE(window.HasBusyWindow());
  // While the busy window stands, no click is handled, the close button's included.
  Click(window, u"closebtn");
  Click(window, u"SignUpload");
  EXPECT_EQ(prompts_.questions.size(), 1u);
  EXPECT_TRUE(dialogs_.shown.empty());
  // The window goes away only after the busy phase, so this has to be waited for. The folder check
  // after it does not wait: the temp folder must already be gone once the window is.
  EXPECT_TRUE(WaitFor([&] { return !dui::IsWindow(window.GetHWND()); }));
  EXPECT_FALSE(std::filesystem::exists(root_ / "temp"));
}

TEST_F(MainWindowTest, ScanButtonByListState) {
  // One starting state and its expected outcome. The scans list holds the value recorded for each
  // scan started, so {0} means exactly one scan with value 0 and {} means none; videos counts the
  // video windows opened instead.
  struct Case {
    const char* what;
    int pages;
    int list_ready;
    int video_start;
    std::vector<int> scans;
    int videos;
    bool arrow_enabled;
  } cases[] = {
      {"empty list", 0, 1, 0, {0}, 0, false},
      {"list still building", 0, 0, 0, {}, 0, false},
      {"video start mode", 0, 1, 1, {}, 1, false},
      {"pages, none current", 2, 1, 0, {0}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The recorder is a member of the fixture and would otherwise carry the scans of earlier rows
    // into this one.
    scans_ = RecordingScanWindows{};
    TestMainWindow& window = Open();
    if (c.pages > 0) {
      ImportAndWait({Jpeg("a.jpg", 400, 300), Jpeg("b.jpg", 400, 300)});
      // Set by hand after the import to get a list that has pages but no current one; the Printer
      // button is expected to be off in that state.
      g_nCurrentPage = -1;
    }
    g_nListReady = c.list_ready;
    g_nVideoStartMode = c.video_start;
    Click(window, u"preview1");
    // Both globals go back to their normal values straight after the click, so the next row opens
    // its window and imports its pages under ordinary conditions.
    g_nListReady = 1;
    g_nVideoStartMode = 0;
    EXPECT_EQ(scans_.scans, c.scans);
    EXPECT_EQ(scans_.videos, c.videos);
    EXPECT_EQ(Enabled(u"t2_arrow"), c.arrow_enabled);
    if (c.pages > 0) {
      EXPECT_FALSE(Enabled(u"Printer"));
    }
    CloseWindow();
    // The page list is global and is emptied by hand, so that the next row starts from the number
    // of pages it states.
    g_vecImageUnits.clear();
  }
}

TEST_F(MainWindowTest, ScannedPagesAreMergedAndShown) {
  TestMainWindow& window = Open();
  ImageUnitCells captured;
  captured.filePath = Jpeg("scan1.jpg", 640, 480);
  scans_.hand_over.opened = true;
  scans_.hand_over.had_pages = true;
  scans_.hand_over.pages = {captured};
  Click(window, u"preview1");
  // Count and current page are awaited together, since the merge finishes after the click returns
  // and the lines below read the first page and the view.
  ASSERT_TRUE(WaitFor([&] { return window.GetFileListCount() == 1 && window.GetCurrentPage() == 0; }));
  EXPECT_EQ(window.GetPageFiles(), std::vector<std::u16string>{captured.filePath});
  EXPECT_EQ(window.GetImageView()->GetImageFile(), captured.filePath);

  // Captured pages whose files are gone: nothing is merged and closing is possible again.
  scans_.hand_over.pages.clear();
  // The button is switched off first, so finding it enabled afterwards proves that the scan
  // command turned it on again even with nothing to merge.
  window.DisableCloseButton();
  Click(window, u"preview1");
  EXPECT_TRUE(Enabled(u"closebtn"));
  Pump(100);
  EXPECT_EQ(g_vecImageUnits.size(), 1u);
}

TEST_F(MainWindowTest, AddFileWithOnlyListedFilesImportsNothingAndRestoresTheKeyFilter) {
  TestMainWindow& window = Open();
  const std::u16string page = Jpeg("a.jpg", 400, 300);
  ImportAndWait({page});
  // The path is taken from the list itself, so it is certain to match a listed page.
  chosen_ = {window.GetPageFiles()[0]};
  Click(window, u"AddFile");
  EXPECT_FALSE(window.HasBusyWindow());
  // The key filter may come back after the click has returned, so it is awaited; the pause that
  // follows gives a wrongly started import time to add a page.
  EXPECT_TRUE(WaitFor([&] { return window.HasKeyboardHook(); }));
  Pump(100);
  EXPECT_EQ(g_vecImageUnits.size(), 1u);

  // A new file right afterwards must import normally, which shows that the run with nothing to do
  // left no state behind that blocks the next one.
  chosen_ = {Jpeg("b.jpg", 400, 300)};
  Click(window, u"AddFile");
  EXPECT_TRUE(WaitFor([&] { return window.GetFileListCount() == 2 && !window.HasBusyWindow(); }, 15000));
}

// With pages listed the empty list's card is gone; the list's own "Add files" adds a loose page,
// off while the import runs and on again after it, as the card's is.
TEST_F(MainWindowTest, AddFilesUnderTheListAddsToAListWithPages) {
  TestMainWindow& window = Open();
  EXPECT_TRUE(Visible(u"AddFile"));
  ImportAndWait({Jpeg("a.jpg", 400, 300)});
  EXPECT_FALSE(Visible(u"AddFile"));
  ASSERT_TRUE(Visible(u"AddFileToList"));
  EXPECT_TRUE(Enabled(u"AddFileToList"));

  chosen_ = {Jpeg("b.jpg", 400, 300)};
  Click(window, u"AddFileToList");
  // Checked without running messages in between, so both buttons must already be off when the
  // click handler returns.
  EXPECT_FALSE(Enabled(u"AddFileToList"));
  EXPECT_FALSE(Enabled(u"AddFile"));
  EXPECT_TRUE(WaitFor([&] { return window.GetFileListCount() == 2 && !window.HasBusyWindow(); }, 15000));
  EXPECT_TRUE(WaitFor([&] { return Enabled(u"AddFileToList") && Enabled(u"AddFile"); }));
}

// An unsaved turn of the shown page is not dropped by adding files: the user is asked, the page is
// saved or left as it was as answered, and a save the disk cannot take is told and imports nothing.
TEST_F(MainWindowTest, AddingFilesAsksAboutTheShownPagesUnsavedEdit) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 400, 300)});
  const std::filesystem::path file(win::utf16_to_utf8(window.GetPageFiles()[0]));
  const std::string before = test_support::read_file(file);
  // One answer to the save question. The saved size is what the file on disk must have afterwards,
  // and pages is the running total: one page at the start, 2 after let_go, still 2 after the
  // failed save, 3 after saved.
  struct Case {
    const char* name;
    int answer;
    bool diskFull;
    cv::Size saved;
    int pages;
  } cases[] = {
      {"let_go", 2, false, {400, 300}, 2},
      {"save_failed", 1, true, {400, 300}, 2},
      {"saved", 1, false, {300, 400}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Importing can move the selection, so each round goes back to the first page; the turn and
    // the file examined must belong to the same page.
    window.GetFileList()->SelectItem(0);
    ASSERT_EQ(window.GetCurrentPage(), 0);
    // A quarter turn swaps the sides, so a saved 400 x 300 page reads back as 300 x 400 and an
    // unsaved one keeps its size.
    window.GetImageView()->RotationImage(0, QStringLiteral("R"));
    prompts_.questions.clear();
    prompts_.answer = c.answer;
    // Each case has its own file name, because a page already listed would not be added. The
    // picture is also written before the limit below applies.
    chosen_ = {Jpeg(std::string(c.name) + ".jpg", 400, 300)};
    {
      std::optional<test_support::FileSizeLimit> limit;
      // A quarter of the page's own size is too little for saving it. The limit lives only as long
      // as this block, so it covers the click and not the checks after it.
      if (c.diskFull) limit.emplace(before.size() / 4);
      Click(window, u"AddFileToList");
    }
    ASSERT_FALSE(prompts_.questions.empty());
    EXPECT_EQ(prompts_.questions[0], QStringLiteral("是否保存对当前文件的更改？"));
    IMAGE_FILE_INFO info;
    // Read from the file, not from the view, because the view shows the turn whether or not it was
    // saved.
    GetImageInfo(&info, file, 1);
    EXPECT_EQ(cv::Size(info.width, info.height), c.saved);
    if (c.diskFull) {
      ASSERT_EQ(prompts_.questions.size(), 2u);
      EXPECT_TRUE(prompts_.questions[1].startsWith(QStringLiteral("页面未能保存：")))
          << prompts_.questions[1].toStdString();
      EXPECT_EQ(window.GetImageView()->IsModified(), 1) << "the turn stays on screen";
      EXPECT_EQ(window.GetFileListCount(), c.pages) << "nothing imported";
      // Lets go of the turn that is still pending. Left in place, the next R would make it a half
      // turn, 400 x 300 again, while the last case expects 300 x 400.
      prompts_.answer = 2;
      window.ResolvePendingEdit();
      continue;
    }
    EXPECT_TRUE(WaitFor([&] { return window.GetFileListCount() == c.pages && !window.HasBusyWindow(); }, 15000));
  }
}

// After an import the user is told, once, which chosen files were not added and why; a file that
// cannot be read as a picture gets no page.
TEST_F(MainWindowTest, AnImportTellsWhichFilesWereNotAddedAndWhy) {
  TestMainWindow& window = Open();
  const std::filesystem::path in = root_ / "in";
  std::filesystem::create_directories(in);
  std::ofstream(in / "empty.jpg").close();
  std::ofstream(in / "letter.jpg") << "a letter, not a picture\n";
  const std::u16string good = Jpeg("good.jpg", 400, 300);
  const auto wide = [](const std::filesystem::path& path) { return win::utf8_to_utf16(path.string()); };
  // The rows build on each other: good.jpg is added by the first and stays listed, so the count
  // remains 1 and the third row can choose it as a duplicate. The message names the rejected files
  // one per line in the chosen order and leaves out the added one.
  struct Case {
    const char* name;
    std::vector<std::u16string> chosen;
    std::size_t pages;  // in the list afterwards
    QString told;
  } cases[] = {
      {"a picture and two files that are none",
       {wide(in / "empty.jpg"), good, wide(in / "letter.jpg")},
       1,
       QStringLiteral("以下文件没有导入：\nempty.jpg: 文件为空（0 字节）。\nletter.jpg: 不是JPG图片。")},
      {"only files that are no pictures",
       {wide(in / "letter.jpg")},
       1,
       QStringLiteral("以下文件没有导入：\nletter.jpg: 不是JPG图片。")},
      {"a page already listed", {good}, 1, QStringLiteral("以下文件没有导入：\ngood.jpg: 文件已在列表中。")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompts_.questions.clear();
    chosen_ = c.chosen;
    Click(window, u"AddFile");
    ASSERT_TRUE(WaitFor([&] { return !prompts_.questions.empty(); }, 15000));
    EXPECT_TRUE(WaitFor([&] { return !window.HasBusyWindow() && Enabled(u"AddFile"); }));
    // Comparing the whole list also proves that there was a single message, not one for each file.
    EXPECT_EQ(prompts_.questions, std::vector<QString>{c.told});
    EXPECT_EQ(g_vecImageUnits.size(), c.pages);
    EXPECT_EQ(g_vecImageUnits.file_paths(), std::vector<std::u16string>{good});
  }
}

TEST_F(MainWindowTest, DialogsOfOtherAreasAndTheAccountButtons) {
  TestMainWindow& window = Open();
  Click(window, u"SignUpload");
  ASSERT_EQ(prompts_.questions.size(), 1u);
  EXPECT_EQ(prompts_.questions[0], QStringLiteral("您的问题已经反馈成功，我们的客服人员会在48小时之内与您取得联系！"));
  // With this result the report dialog is shown again but no thanks follow, so the count of
  // messages stays at 1.
  dialogs_.result = 2;
  Click(window, u"SignUpload");
  EXPECT_EQ(prompts_.questions.size(), 1u);

  Click(window, u"SettingBtn1");
  EXPECT_TRUE(Enabled(u"SettingBtn1"));
  Click(window, u"btnHelp");
  // Shows the order as well as the number: the report dialog appears twice, once for each result.
  EXPECT_EQ(dialogs_.shown, (std::vector<std::u16string>{u"report", u"report", u"settings", u"help"}));

  Click(window, u"btnLogin");
  Click(window, u"btnUserInfo");
  EXPECT_EQ(account_.pages, (std::vector<int>{1, 3}));
  EXPECT_EQ(account_.requests, 1);
}

TEST_F(MainWindowTest, TaskButtonsShowTheTaskWindowCentred) {
  TestMainWindow& window = Open();
  for (const char16_t* name : {u"MainTaskNoneBtn", u"MainTaskProcessIcon"}) {
    // Hidden before each click, so the second button cannot pass on the window the first one left
    // open.
    dui::ShowWindow(window.GetTaskWindow(), false);
    Click(window, name);
    EXPECT_TRUE(WaitFor([&] { return tasks_.window->GetWidget()->isVisible(); }));
    const RECT task = dui::GetWindowRect(window.GetTaskWindow());
    EXPECT_EQ(task.right - task.left, 885);
    EXPECT_EQ(task.bottom - task.top, 710);
  }
}

TEST_F(MainWindowTest, VideoPageIsPlayedPausedResumedSoughtAndStopped) {
  TestMainWindow& window = Open();
  ImportAndWait({Jpeg("a.jpg", 400, 300)});
  window.GetFileList()->SelectItem(0, false, false);
  // The listed page is an ordinary JPEG, so the video tools are turned on by hand.
  Control(u"VideoToolPanel")->SetVisible(true);

  // Pause with nothing loaded changes nothing.
  Click(window, u"videoPlaybtnPause");
  EXPECT_TRUE(video_.pauses.empty());

  Click(window, u"videoPlaybtnPlay");
  ASSERT_EQ(video_.started, window.GetPageFiles());
  // The play state is 1 while playing, 2 while paused and 0 when stopped.
  EXPECT_EQ(window.GetPlayState(), 1);
  EXPECT_EQ(Control(u"labelPlayTime2")->GetText(), QStringLiteral("01:02:05"));
  EXPECT_TRUE(Visible(u"videoPlaybtnPause"));
  EXPECT_FALSE(Visible(u"videoPlaybtnPlay"));

  Click(window, u"videoPlaybtnPause");
  EXPECT_EQ(window.GetPlayState(), 2);
  EXPECT_TRUE(Visible(u"videoPlaybtnPlay"));
  // Seeking while paused resumes at the new place.
  window.SeekVideo(50);
  // The true comes from the pause button and the false from the seek, which resumes playback
  // itself.
  EXPECT_EQ(video_.pauses, (std::vector<bool>{true, false}));
  // The position is a percentage and the seek is in seconds: 01:02:05 is 3725 seconds, half of
  // that is 1862.5, and the fraction is dropped.
  EXPECT_EQ(video_.seeks, std::vector<std::int64_t>{1862});
  EXPECT_EQ(window.GetPlayState(), 1);

  Click(window, u"videoPlaybtnStop");
  EXPECT_EQ(window.GetPlayState(), 0);
  EXPECT_EQ(video_.stops, 1);
  // Stopping resets the elapsed time but keeps the total length on display.
  EXPECT_EQ(Control(u"labelPlayTime1")->GetText(), QStringLiteral("00:00:00"));
  EXPECT_EQ(Control(u"labelPlayTime2")->GetText(), QStringLiteral("01:02:05"));
  GRABBER_FRAME_PACKET late{};
  // A frame can still arrive after the stop. The window must hand the packet back to be freed even
  // though it no longer plays; otherwise each late frame would leak.
  window.SendMessage(kMsgVideoFrame, reinterpret_cast<WPARAM>(&late));
  EXPECT_EQ(video_.freed, std::vector<WPARAM>{reinterpret_cast<WPARAM>(&late)});

  // A file the grabber cannot start leaves the player stopped.
  video_.duration = -3;
  Click(window, u"videoPlaybtnPlay");
  EXPECT_EQ(window.GetPlayState(), 0);
  EXPECT_TRUE(Visible(u"videoPlaybtnPlay"));
  EXPECT_FALSE(Enabled(u"videoPlaybtnStop"));
}

}  // namespace
}  // namespace main_window_test
