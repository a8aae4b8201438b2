// The formula task window offscreen: items by task state, the worker's task messages, cancelling,
// the enable rule of "cancel all", the warning and its flag, activating an item, the move into
// the task area.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <test_support/files.h>
#include <test_support/temporary_folder.h>
#include <window_test_support.h>

#include <dui/basic_controls.h>
#include <dui/list.h>
#include <win/messages.h>
#include <win/text.h>

#include <filesystem>

#include "foundation/logger.h"
#include "foundation/main_window_start.h"
#include "foundation/program_messages.h"
#include "foundation/system_functions.h"
#include "ocr/formula_recognition.h"
#include "ocr/formula_task_window.h"

namespace {

namespace fs = std::filesystem;
using startup_test::SaveScreenshot;
using startup_test::WaitUntil;
using test_support::u16;

// The main window's part: what the formula task window posts to it.
struct MainWindowStandIn {
  // Message ids with their wParam in arrival order. It is declared before window so that it
  // already exists when the handler can first run.
  std::vector<std::pair<UINT, WPARAM>> received;
  // The handler captures this, so the object has to stay at one address for as long as its window
  // lives.
  HWND window = win::create_window([this](HWND, UINT id, WPARAM wparam, LPARAM) -> LRESULT {
    // Other messages are answered with 0 and not recorded, so the window's own traffic cannot
    // disturb the counts.
    if (id == kMsgFormulaTaskAdded || id == kMsgTaskWarning || id == kMsgFlyTaskWindow)
      received.emplace_back(id, wparam);
    return 0;
  });
  MainWindowStandIn() { g_hMainWnd = window; }
  // The global handle is cleared first, so that code looking at g_hMainWnd does not find a window
  // that is being destroyed.
  ~MainWindowStandIn() {
    g_hMainWnd = nullptr;
    win::destroy_window(window);
  }
  // Matches id and wParam together, so a message about another task does not count. Comparing the
  // result with 1 also catches a message posted twice.
  int count(UINT id, WPARAM wparam) const {
    return static_cast<int>(std::count(received.begin(), received.end(), std::pair<UINT, WPARAM>(id, wparam)));
  }
};

// Drives a real CFormulaTaskWindow against the global task list. A test fills the list with
// add_task(), then calls open(), which constructs and shows the window; after that it sends worker
// codes with notify() or activates controls. Results are read from three places: the item's
// controls, the task's record in MainTaskList, and the messages main_ received.
class FormulaTaskWindowTest : public ::testing::Test {
 protected:
  // Resets the globals the window reads, but not MainTaskList. One test calls this by hand between
  // its cases, so it has to work more than once in a process.
  void SetUp() override {
    g_logger.Open((logs_.path().string() + "/").c_str());
    g_bNetworkConnected = 1;
    FormulaFailureFlag = 0;
  }
  // Works without an open window too, because window_ is tested first; a test may call it before
  // its first open().
  void TearDown() override {
    if (window_) window_->Close();
    window_.reset();
    // The target belongs to the class and not to a window, so it would outlast the window opened
    // here and later notifications would still be aimed at it.
    FormulaRecognition::SetNotifyTarget(nullptr, 0);
    g_logger.Close();
  }

  // A formula task of two regions in the list, as the worker left it.
  std::size_t add_task(int status, int formula_index) {
    // Two regions make index 0 the first and index 1 the last, which is the difference the partly
    // failed cases depend on.
    MainTask_INFO task;
    task.nExportType = ocr_type_FORMULA;
    task.nStatus = status;
    task.vecFormulaRect = {RECT{0, 0, 10, 10}, RECT{0, 20, 10, 30}};
    task.nFormulaIndex = formula_index;
    // The size is read before the append, so the number in the name equals the task's position:
    // the first task gets f0.docx, the third f2.docx.
    task.strSavePath = u16(out_ / ("f" + std::to_string(MainTaskList.size()) + ".docx"));
    task.strSaveFile = win::utf8_to_utf16("f" + std::to_string(MainTaskList.size()) + ".docx");
    return MainTaskList.append(task);
  }

  // Constructs the window (which adds its own task) and opens it; index of the added task.
  std::size_t open() {
    // Has to be read before the constructor appends its task: with five tasks in the list, the new
    // one gets index 5.
    const std::size_t added = MainTaskList.size();
    // A single region, so progress for this task reads 1/1.
    window_ = std::make_unique<CFormulaTaskWindow>(u16(out_ / "page.jpg"), u16(out_ / "new" / "公式识别0.docx"),
                                                   std::vector<RECT>{RECT{1, 2, 30, 40}});
    // A non-fatal check, since gtest's ASSERT macros need a function returning void. The skin
    // error is printed on failure because it tells why no window was made.
    EXPECT_NE(window_->Create(nullptr, QStringLiteral("FormulaTaskWindow"), dui::UI_WNDSTYLE_DIALOG, 0), nullptr)
        << window_->GetSkinError().toStdString();
    window_->CenterWindow();
    window_->ShowWindow(true, false);
    // The list may be missing or empty just after showing, so callers get control back once it has
    // an item and can index it directly.
    EXPECT_TRUE(WaitUntil([&] { return list() != nullptr && list()->GetCount() > 0; }));
    return added;
  }

  dui::CControlUI* control(const QString& name) { return window_->GetPaintManager().FindControl(name); }
  // Gives null both when the control is absent and when it has another type, which open() relies
  // on while it waits.
  dui::CListUI* list() { return dynamic_cast<dui::CListUI*>(control(QStringLiteral("lstTask"))); }
  // A control of the item of the n-th listed task.
  dui::CControlUI* in_item(int item, const char* name) {
    // Each item repeats the same control names, so the search is limited to one item's subtree.
    // The item and the name must exist, because text() and shown() use the result unchecked.
    return window_->GetPaintManager().FindSubControlByName(list()->GetItemAt(item), QString::fromLatin1(name));
  }
  QString text(int item, const char* name) { return in_item(item, name)->GetText(); }
  bool shown(int item, const char* name) { return in_item(item, name)->IsVisible(); }
  // Reads the record and not the screen, so a test can tell a changed task from a changed item.
  static int status(std::size_t index) {
    MainTask_INFO task;
    MainTaskList.copy_at(index, task);
    return task.nStatus;
  }
  // Sent, not posted: the window has handled the code when this returns, so tests check the item
  // at once without WaitUntil.
  void notify(std::size_t index, int code) { window_->SendMessage(kMsgTaskWarning, index, code); }

  test_support::TemporaryFolder logs_, out_;
  MainWindowStandIn main_;
  std::unique_ptr<CFormulaTaskWindow> window_;
};

// Each test runs in a process of its own: MainTaskList starts empty and list item n is task n.
TEST_F(FormulaTaskWindowTest, ItemsShowTheirTasksStateAndTheWindowRegistersForTheWorker) {
  struct Case {
    int status;
    int formula_index;
    const char* state;
    // An empty string is a different case from nullptr: the label is visible but has no text.
    const char* progress;  // nullptr: hidden
    bool link;
    bool cancel;
  };
  // The region index counts from 0 and the display from 1, so index 0 of two regions reads 1/2. A
  // partly failed task is the one state here with both a document link and a cancel button.
  const Case cases[] = {
      {TaskStatus_Processing, 0, "正在处理", "正在识别公式1/2", false, true},
      {TaskStatus_Completed, 1, "已完成", nullptr, true, false},
      {TaskStatus_Cancelled, 0, "已取消", "", false, false},
      {TaskStatus_Failed, 0, "处理失败", "", false, false},
      {TaskStatus_PartlyFailed, 1, "部分失败", nullptr, true, true},
  };
  // Added before the window opens, so these come from existing records and take items 0 to 4; the
  // window's own task follows as item 5.
  for (const Case& c : cases) add_task(c.status, c.formula_index);
  const std::size_t added = open();
  ASSERT_EQ(list()->GetCount(), static_cast<int>(std::size(cases)) + 1);
  for (int item = 0; item < static_cast<int>(std::size(cases)); ++item) {
    const Case& c = cases[item];
    SCOPED_TRACE(c.state);
    EXPECT_EQ(text(item, "labTaskName"), QStringLiteral("公式识别任务") + QString::number(item + 1));
    EXPECT_EQ(text(item, "labProcessStatus"), QString::fromUtf8(c.state));
    EXPECT_EQ(shown(item, "labTaskProgram"), c.progress != nullptr);
    if (c.progress) {
      EXPECT_EQ(text(item, "labTaskProgram"), QString::fromUtf8(c.progress));
    }
    EXPECT_EQ(shown(item, "btnFileLine"), c.link);
    // The file name is set even where the link is hidden: the cancelled task at item 2 still
    // carries f2.docx.
    EXPECT_EQ(text(item, "btnFileLine"), QStringLiteral("f%1.docx").arg(item));
    EXPECT_EQ(shown(item, "btnCancel"), c.cancel);
  }
  // The window's own task: waiting, its title written into the record, the main window told.
  EXPECT_EQ(text(static_cast<int>(added), "labProcessStatus"), QStringLiteral("等待处理"));
  MainTask_INFO task;
  ASSERT_TRUE(MainTaskList.copy_at(added, task));
  EXPECT_EQ(task.nExportType, ocr_type_FORMULA);
  EXPECT_EQ(task.nStatus, TaskStatus_Waiting);
  EXPECT_EQ(task.strSaveFile, u"公式识别0.docx");
  EXPECT_EQ(task.vecFilePath, std::vector<std::u16string>{u16(out_ / "page.jpg")});
  // Titles count from 1, so index 5 gives number 6.
  EXPECT_EQ(task.strTaskName, u"公式识别任务6");
  // Posted messages need the loop to run, hence the wait. kMsgFormulaTaskAdded must have arrived
  // by the same moment, because the next line does not wait for it.
  ASSERT_TRUE(WaitUntil([&] { return main_.count(kMsgTaskWarning, added) == 1; }));
  EXPECT_EQ(main_.count(kMsgFormulaTaskAdded, added), 1);
  // Partly failed at its last region: no warning; "cancel all" is enabled by the running task.
  EXPECT_FALSE(control(QStringLiteral("labWarnning"))->IsVisible());
  EXPECT_TRUE(control(QStringLiteral("CancelAllBtn"))->IsEnabled());
  SaveScreenshot(window_->GetPaintManager(), QStringLiteral("formula_task_window"), QStringLiteral("ocr"));

  // The worker's messages reach the registered window.
  FormulaRecognition::Notify(FormulaCode_Taken, added);
  // No target is named in the call above, so the text can change only if the window registered
  // itself while opening.
  ASSERT_TRUE(
      WaitUntil([&] { return text(static_cast<int>(added), "labProcessStatus") == QStringLiteral("正在处理"); }));
}

// Feeds one item a sequence of codes. It goes from failed to completed to cancelled, so each code
// rewrites the item whatever it showed before.
TEST_F(FormulaTaskWindowTest, TaskMessagesChangeTheItemAndTheWarningClearsItsFlag) {
  const std::size_t index = open();
  dui::CControlUI* warning = control(QStringLiteral("labWarnning"));
  const int item = static_cast<int>(index);
  // notify() only delivers the code, so the test sets the record the way the worker would have.
  MainTaskList.set_status(index, TaskStatus_Processing);
  notify(index, FormulaCode_Taken);
  EXPECT_EQ(text(item, "labProcessStatus"), QStringLiteral("正在处理"));
  notify(index, FormulaCode_Region);
  EXPECT_EQ(text(item, "labTaskProgram"), QStringLiteral("正在识别公式1/1"));

  // The second round starts with the warning already visible, so it also checks that the text is
  // replaced according to the network state at that moment.
  for (const int connected : {1, 0}) {
    g_bNetworkConnected = connected;
    // Set again in each round, because showing the warning clears it and the check for 0 below
    // would otherwise prove nothing.
    FormulaFailureFlag = 1;
    notify(index, FormulaCode_Failed);
    EXPECT_EQ(text(item, "labProcessStatus"), QStringLiteral("处理失败"));
    EXPECT_EQ(dynamic_cast<dui::CLabelUI*>(in_item(item, "labProcessStatus"))->GetTextColor(), 0xFFFF0000u);
    EXPECT_FALSE(shown(item, "btnCancel"));
    EXPECT_FALSE(shown(item, "btnFileLine"));
    EXPECT_EQ(text(item, "labTaskProgram"), QString());
    EXPECT_TRUE(warning->IsVisible());
    EXPECT_EQ(warning->GetText(), connected ? QStringLiteral("公式识别失败，请稍后再试")
                                            : QStringLiteral("网络连接已断开，请检查网络后再试"));
    EXPECT_EQ(FormulaFailureFlag.load(), 0);
  }
  notify(index, FormulaCode_Completed);
  EXPECT_EQ(text(item, "labProcessStatus"), QStringLiteral("已完成"));
  EXPECT_TRUE(shown(item, "btnFileLine"));
  // Completion hides the progress label, while a failure leaves it visible and empties it.
  EXPECT_FALSE(shown(item, "labTaskProgram"));

  notify(index, FormulaCode_Stopped);
  EXPECT_EQ(text(item, "labProcessStatus"), QStringLiteral("已取消"));
  // A live stop writes the state into the progress label as well. An item built from a record that
  // was already cancelled leaves that label empty.
  EXPECT_EQ(text(item, "labTaskProgram"), QStringLiteral("已取消"));
  // The test never writes this status itself, so handling the stop code must have stored it in the
  // record.
  EXPECT_EQ(status(index), TaskStatus_Cancelled);
  // Nothing is active any more.
  EXPECT_FALSE(control(QStringLiteral("CancelAllBtn"))->IsEnabled());
}

TEST_F(FormulaTaskWindowTest, WarningsOnOpeningFollowTheFlagAndPartlyFailedItems) {
  struct Case {
    int flag;
    int partly_failed_index;  // -1: no such task
    bool warning;
    int flag_after;
  };
  // Tasks stay in the list: the one before its last region comes last.
  const Case cases[] = {{0, -1, false, 0}, {1, -1, true, 0}, {0, 1, false, 0}, {0, 0, true, 0}};
  // In the last two rows index 1 of two regions gives no warning and index 0 does. Swapped, the
  // task at index 0 would still be listed and would raise a warning in the other row too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partly_failed_index);
    TearDown();
    SetUp();
    if (c.partly_failed_index >= 0) add_task(TaskStatus_PartlyFailed, c.partly_failed_index);
    // Has to stand between SetUp(), which clears the flag, and open(), which reacts to it.
    FormulaFailureFlag = c.flag;
    open();
    EXPECT_EQ(control(QStringLiteral("labWarnning"))->IsVisible(), c.warning);
    EXPECT_EQ(FormulaFailureFlag.load(), c.flag_after);
  }
}

TEST_F(FormulaTaskWindowTest, CancellingAndTheCancelAllRule) {
  const std::size_t done = add_task(TaskStatus_Completed, 1);
  const std::size_t running = add_task(TaskStatus_Processing, 0);
  const std::size_t waiting = open();
  auto* cancel_all = control(QStringLiteral("CancelAllBtn"));
  EXPECT_TRUE(cancel_all->IsEnabled());
  // Cancelling one item changes that task's record alone; the running task keeps its status.
  in_item(static_cast<int>(waiting), "btnCancel")->Activate();
  EXPECT_EQ(status(waiting), TaskStatus_Cancelled);
  EXPECT_EQ(status(running), TaskStatus_Processing);
  cancel_all->Activate();
  EXPECT_EQ(status(running), TaskStatus_Cancelled);
  // Cancelling everything leaves a finished task as it was.
  EXPECT_EQ(status(done), TaskStatus_Completed);
  // The items change with the worker's next message.
  notify(running, FormulaCode_Stopped);
  // By now one task is completed and two are cancelled, so there is nothing left to cancel.
  EXPECT_FALSE(cancel_all->IsEnabled());
}

TEST_F(FormulaTaskWindowTest, ActivatingAnItemOpensItsDocumentAndMovingAsksTheMainWindow) {
  const fs::path bin = out_ / "bin";
  fs::create_directories(bin);
  const fs::path opened = out_ / "opened";
  // The script writes its first argument without a newline, so the file can be compared with the
  // path exactly.
  test_support::write_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.string() + "'\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  const std::string path = getenv("PATH");
  // The folder goes in front, so this xdg-open is found before an installed one.
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  const std::size_t done = add_task(TaskStatus_Completed, 1);
  open();
  window_->GetPaintManager().SendNotify(list()->GetItemAt(static_cast<int>(done)),
                                        QString::fromLatin1(dui::DUI_MSGTYPE_ITEMDBCLICK));
  MainTask_INFO task;
  MainTaskList.copy_at(done, task);
  // The opener is a separate process, so its file appears some time later and the wait gets a
  // longer limit.
  EXPECT_TRUE(
      WaitUntil([&] { return test_support::read_file(opened) == win::utf16_to_utf8(task.strSavePath); }, 30000));
  setenv("PATH", path.c_str(), 1);

  // Activating this button asks the main window for the move and leaves the window in place, with
  // its controls disabled so that a second request cannot be started.
  control(QStringLiteral("closebtn"))->Activate();
  ASSERT_TRUE(WaitUntil([&] { return main_.count(kMsgFlyTaskWindow, 0) == 1; }));
  for (const char* name : {"lstTask", "CancelCurrentBtn", "CancelAllBtn", "closebtn", "btnMoveToMainTask"}) {
    EXPECT_FALSE(control(QString::fromLatin1(name))->IsEnabled()) << name;
  }
}

}  // namespace
