// The task window offscreen with the real engine on generated pages: tasks queued through the
// save dialog's answers, run in turn, cancelled, failing; links; formula items.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <test_support/files.h>
#include <test_support/temporary_folder.h>
#include <window_test_support.h>

#include <dui/animation.h>
#include <dui/basic_controls.h>
#include <dui/containers.h>
#include <dui/find_control.h>
#include <dui/runtime.h>
#include <win/messages.h>
#include <win/text.h>

#include <QApplication>

#include <deque>
#include <filesystem>
#include <fstream>

#include "foundation/logger.h"
#include "foundation/program_messages.h"
#include "foundation/system_functions.h"
#include "ocr/main_task_window.h"
#include "ocr/ocr_languages.h"
#include "text_pages.h"

namespace {

namespace fs = std::filesystem;
using startup_test::SaveScreenshot;
using startup_test::WaitUntil;
using test_support::u16;

// Drives the task window with the real recognition engine, from queueing a task to the file it
// writes. A test queues an answer for the save dialog and adds the task; the window's worker takes
// waiting records from the program-wide MainTaskList in turn, and the test polls their status and
// the item controls. The list outlives a window, so a record's index and its item number, which
// starts at 1 in each window, are separate things. Five minutes is the limit for waits that depend
// on recognition.
constexpr int kLongWaitMs = 300000;

// The main window's part: counts what the task window posts to it.
class MainWindowStandIn {
 public:
  MainWindowStandIn() {
    // The handler keeps a pointer to this object, which must therefore stay in place until the
    // destructor has destroyed the window.
    window_ = win::create_window([this](HWND, UINT id, WPARAM wparam, LPARAM) -> LRESULT {
      // Other task state messages arrive under the same id, so wparam decides whether the whole
      // queue is reported as done.
      if (id == kMsgTaskState && wparam == SHOW_TASK_COMPLETE) ++all_done;
      if (id == kMsgFlyTaskWindow) ++hide_requests;
      return 0;
    });
  }
  ~MainWindowStandIn() { win::destroy_window(window_); }
  HWND handle() const { return window_; }

  int all_done = 0;
  int hide_requests = 0;

 private:
  HWND window_;
};

class TaskWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_logger.Open((logs_.path().string() + "/").c_str());
    OcrLanguagesCurrent = OcrLanguagesOther;
    // Answers are used up in order. 0 means a path was chosen; with none left the result is 1 and
    // path stays as it was, like a dialog closed without a choice.
    prompts_.choose_save_file = [this](std::u16string& path, const std::u16string&, HWND) {
      if (save_answers_.empty()) return 1;
      path = save_answers_.front();
      save_answers_.pop_front();
      return 0;
    };
    // The answers are 1 for yes and 2 for no. A test that queues none gets yes every time, and
    // questions_ still counts the call.
    prompts_.ask = [this](HWND, const QString&) {
      ++questions_;
      const int answer = ask_answers_.empty() ? 1 : ask_answers_.front();
      if (!ask_answers_.empty()) ask_answers_.pop_front();
      return answer;
    };
    prompts_.tell = [this](HWND, const QString& text) {
      told_.push_back(text);
      // Once one call has come from another thread the flag stays false, whatever later calls do.
      told_on_ui_thread_ = told_on_ui_thread_ && dui::IsUiThread();
    };
    // Opening a file keeps the program's own function, so that the link test goes through the real
    // call to xdg-open.
    prompts_.open_file = ProgramTaskWindowPrompts().open_file;
  }
  void TearDown() override {
    // The window goes first: its worker may still log and call the prompts, which use this
    // object's members.
    window_.reset();
    g_logger.Close();
    // The failing-task test sets this variable for the whole process; clearing it here also covers
    // a test that stopped early.
    unsetenv("TESSDATA_PREFIX");
  }

  void open() {
    window_ = std::make_unique<CMainTaskWindow>(QStringLiteral("MainTaskDialog.xml"), main_.handle(), prompts_);
    ASSERT_TRUE(window_->Create(nullptr, QStringLiteral("后台任务"), dui::UI_WNDSTYLE_DIALOG, 0))
        << window_->GetSkinError().toStdString();
    window_->ShowWindow(true, false);
    ASSERT_TRUE(WaitUntil([&] { return window_->IsWorkerRunning(); }));
  }

  std::vector<std::u16string> pages(int count, ocr_test::Script script = ocr_test::Script::english) {
    std::vector<std::u16string> files;
    for (int page = 0; page < count; ++page) {
      // The number runs on through the whole test, so a second call never overwrites the pages of
      // a queued task.
      const fs::path file = pages_ / ("p" + std::to_string(page_number_++) + ".jpg");
      // The text drawn on the page is kept under its path, as the reference for judging the
      // recognised text.
      texts_[file.string()] = ocr_test::write_text_page(file, script, 620, 877, 150);
      files.push_back(u16(file));
    }
    return files;
  }

  // Queues a task the way the main window does, the save dialog answering with target.
  int add(int type, std::vector<std::u16string> inputs, const fs::path& target,
          std::vector<std::u16string> languages = {u"English"}) {
    MainTask_INFO task;
    task.nExportType = type;
    task.vecFilePath = std::move(inputs);
    task.vecLanguage = std::move(languages);
    task.nPdfQuality = 70;
    // The answer goes to the end of the queue, so answers a test pushed beforehand are used up
    // first.
    save_answers_.push_back(u16(target));
    // A new record goes to the end of the list, so the size before the call is its index: with 3
    // records there, the new one is number 3.
    const std::size_t before = MainTaskList.size();
    EXPECT_TRUE(window_->AddOcrTask(task));
    return static_cast<int>(before);
  }

  static int status(int index) {
    MainTask_INFO task;
    // -1 stands for an index without a record, so a wait on such an index runs into its timeout
    // instead of reading past the list.
    return MainTaskList.copy_at(static_cast<std::size_t>(index), task) ? task.nStatus : -1;
  }
  bool wait_status(int index, int wanted, int timeout = kLongWaitMs) {
    // Only the status at the moment of a poll is seen. Tests that wait for Processing therefore
    // give the task several pages, so that it stays in that state long enough.
    return WaitUntil([&] { return status(index) == wanted; }, timeout);
  }

  dui::CControlUI* control(const QString& name) { return window_->GetPaintManager().FindControl(name); }
  // The item controls of the n-th item built by this window (names count from 1).
  dui::CControlUI* item_control(const char* prefix, int item) {
    return control(QString::fromLatin1(prefix) + QString::number(item));
  }
  void click(dui::CControlUI* target) {
    // Buttons and links are looked up by name, and a name that is not found must fail the test
    // here rather than crash on the call.
    ASSERT_NE(target, nullptr);
    target->Activate();
  }
  void expect_idle_end() {
    ASSERT_TRUE(WaitUntil([&] { return main_.all_done > 0; }, kLongWaitMs));
    // Two more idle rounds of the worker must not say it again.
    WaitUntil([] { return false; }, 2500);
    // The report must come once for the whole queue, not once per task or per idle round.
    EXPECT_EQ(main_.all_done, 1);
    EXPECT_FALSE(control(QStringLiteral("CancelCurrentBtn"))->IsEnabled());
    EXPECT_FALSE(control(QStringLiteral("CancelAllBtn"))->IsEnabled());
  }

  test_support::TemporaryFolder logs_, pages_, out_;
  MainWindowStandIn main_;
  TaskWindowPrompts prompts_;
  std::deque<std::u16string> save_answers_;
  std::deque<int> ask_answers_;
  int questions_ = 0;
  std::vector<QString> told_;
  bool told_on_ui_thread_ = true;
  std::map<std::string, std::string> texts_;
  int page_number_ = 0;
  // Declared last and so destroyed first, before the prompts, the main window and the folders its
  // worker may be using.
  std::unique_ptr<CMainTaskWindow> window_;
};

std::string joined_text(const std::map<std::string, std::string>& texts, const std::vector<std::u16string>& files) {
  std::string text;
  // The lookup throws for a file that pages() did not make. The UTF-16 path is turned back into
  // UTF-8 to match the key it was stored under.
  for (const std::u16string& file : files) text += texts.at(win::utf16_to_utf8(file));
  return text;
}

TEST_F(TaskWindowTest, TasksRunInTurnAndCancellingTheCurrentOneKeepsTheOldTarget) {
  open();
  const fs::path pdf = out_ / "book.pdf";
  test_support::write_file(pdf, "the file the user had");
  // The existing file: "no" asks for a file again, then "yes".
  ask_answers_ = {2, 1};
  // This answer serves the first round, which the 2 refuses. add() queues the same path again for
  // the second round, which the 1 accepts, hence two questions.
  save_answers_.push_back(u16(pdf));
  const std::vector<std::u16string> docx_pages = pages(2), txt_pages = pages(2, ocr_test::Script::german);
  // Fifty pages keep the first task busy while the other two are queued and checked as waiting.
  const int first = add(ocr_type_PDF, pages(50), pdf);
  EXPECT_EQ(questions_, 2);
  const int docx = add(ocr_type_DOCX, docx_pages, out_ / "letter.docx");
  const int txt = add(ocr_type_TXT, txt_pages, out_ / "notes.txt", {u"German"});
  EXPECT_EQ(status(docx), TaskStatus_Waiting);
  EXPECT_EQ(item_control("Label1", 3)->GetText(), QStringLiteral("等待处理"));
  EXPECT_EQ(item_control("Label2", 1)->GetText(), QStringLiteral("识别为PDF1"));
  // The number in the title counts tasks of one kind, so the second item is still the first Word
  // task.
  EXPECT_EQ(item_control("Label2", 2)->GetText(), QStringLiteral("识别为Word1"));
  // Newest on top.
  auto* list = dynamic_cast<dui::CContainerUI*>(control(QStringLiteral("MainTaskTileLayout")));
  EXPECT_EQ(list->GetItemAt(0)->GetName(), QStringLiteral("Hor3"));

  auto* progress = dynamic_cast<dui::CProgressUI*>(item_control("Progress", 1));
  // Recognition under way (its texts, not the loading stage's) at page 20 or beyond.
  ASSERT_TRUE(WaitUntil(
      [&] {
        // Stage, text and progress are checked together, so that the cancel hits a recognition
        // well under way and not the loading before it.
        return OcrStage == 2 && item_control("Label3", 1)->GetText().startsWith(QStringLiteral("正在进行OCR识别")) &&
               progress->GetValue() >= 20;
      },
      kLongWaitMs));
  // The bar counts pages, so its maximum is the 50 pages of this task.
  EXPECT_EQ(progress->GetMaxValue(), 50);
  EXPECT_TRUE(item_control("Label3", 1)->GetText().endsWith(QStringLiteral(" / 50 ")))
      << item_control("Label3", 1)->GetText().toStdString();
  click(control(QStringLiteral("CancelCurrentBtn")));
  // The status is read straight after the click without a wait: cancelling marks the record at
  // once, even though the worker may still be stopping.
  EXPECT_EQ(status(first), TaskStatus_Cancelled);
  EXPECT_EQ(item_control("Label1", 1)->GetText(), QStringLiteral("已取消"));
  EXPECT_FALSE(progress->IsVisible());

  // The DOCX task shows its animation while its pages are analysed (stages 3 and 5).
  bool animated = false;
  ASSERT_TRUE(WaitUntil(
      [&] {
        // The animation shows only during part of the task, so each poll remembers whether it has
        // been visible so far.
        animated = animated || item_control("GifAnim", 2)->IsVisible();
        return status(txt) == TaskStatus_Completed;
      },
      kLongWaitMs));
  EXPECT_TRUE(animated);
  // Checked again after the later tasks are through, because the worker's own end of the aborted
  // task must not replace Cancelled.
  EXPECT_EQ(status(first), TaskStatus_Cancelled);
  EXPECT_EQ(status(docx), TaskStatus_Completed);
  EXPECT_EQ(test_support::read_file(pdf), "the file the user had");
  // The exact list also shows that no partial or temporary file was left beside the results.
  EXPECT_EQ(test_support::folder_entries(out_.path()),
            (std::vector<std::string>{"book.pdf", "letter.docx", "notes.txt"}));
  const std::string docx_text = ocr_test::run_program(
      {"/usr/bin/python3", "-c", "import docx, sys\nfor p in docx.Document(sys.argv[1]).paragraphs: print(p.text)",
       (out_ / "letter.docx").string()});
  // Recognition is not exact, so the text may differ from the drawn one by less than one character
  // in ten.
  EXPECT_LT(ocr_test::character_error_rate(joined_text(texts_, docx_pages), docx_text), 0.1) << docx_text;
  EXPECT_LT(ocr_test::character_error_rate(joined_text(texts_, txt_pages), test_support::read_file(out_ / "notes.txt")),
            0.1);
  EXPECT_EQ(item_control("Label1", 3)->GetText(), QStringLiteral("已完成"));
  // A link is named by the full path of its file and shows only the file name, so it has to be
  // looked up by path.
  dui::CControlUI* link = control(QString::fromStdU16String(u16(out_ / "notes.txt")));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetText(), QStringLiteral("notes.txt"));
  expect_idle_end();
  SaveScreenshot(window_->GetPaintManager(), QStringLiteral("task_window_completed_and_cancelled"),
                 QStringLiteral("ocr"));
}

TEST_F(TaskWindowTest, CancelAllCancelsTheRunningAndTheWaitingTasks) {
  open();
  // Twelve pages leave time to look at the window and cancel while the first task is still
  // running.
  const int running = add(ocr_type_TXT, pages(12), out_ / "a.txt");
  const int waiting1 = add(ocr_type_TXT, pages(2), out_ / "b.txt");
  const int waiting2 = add(ocr_type_DOCX, pages(2), out_ / "c.docx");
  ASSERT_TRUE(wait_status(running, TaskStatus_Processing));
  ASSERT_TRUE(WaitUntil([&] { return item_control("Progress", 1)->IsVisible(); }));
  EXPECT_EQ(item_control("Label1", 1)->GetText(), QStringLiteral("正在处理"));
  EXPECT_EQ(item_control("Label1", 2)->GetText(), QStringLiteral("等待处理"));
  SaveScreenshot(window_->GetPaintManager(), QStringLiteral("task_window_processing_and_waiting"),
                 QStringLiteral("ocr"));
  click(control(QStringLiteral("CancelAllBtn")));
  // All three records must be cancelled by the time the click returns, whether the worker had
  // started them or not.
  for (int index : {running, waiting1, waiting2}) EXPECT_EQ(status(index), TaskStatus_Cancelled) << index;
  for (int item : {1, 2, 3}) EXPECT_EQ(item_control("Label1", item)->GetText(), QStringLiteral("已取消"));
  EXPECT_FALSE(control(QStringLiteral("CancelAllBtn"))->IsEnabled());
  expect_idle_end();
  // None of the three targets may exist, not even that of the task which had already recognised
  // pages.
  EXPECT_TRUE(test_support::folder_entries(out_.path()).empty());
}

TEST_F(TaskWindowTest, DeletingAWaitingTaskNeverAbortsTheRunningOne) {
  open();
  const int running = add(ocr_type_TXT, pages(6), out_ / "running.txt");
  const int waiting = add(ocr_type_TXT, pages(1), out_ / "waiting.txt");
  const int last = add(ocr_type_TXT, pages(6), out_ / "last.txt");
  ASSERT_TRUE(wait_status(running, TaskStatus_Processing));
  // The delete button has the same name in every item, so it is searched for inside the second
  // item only.
  click(window_->GetPaintManager().FindSubControlByName(control(QStringLiteral("Hor2")), QStringLiteral("btnDelete")));
  EXPECT_EQ(status(waiting), TaskStatus_Cancelled);
  EXPECT_EQ(item_control("Label1", 2)->GetText(), QStringLiteral("已取消"));
  // The running task must still reach its normal end after its neighbour in the queue was deleted.
  ASSERT_TRUE(wait_status(running, TaskStatus_Completed));
  // Deleting the running task aborts it.
  ASSERT_TRUE(wait_status(last, TaskStatus_Processing));
  click(window_->GetPaintManager().FindSubControlByName(control(QStringLiteral("Hor3")), QStringLiteral("btnDelete")));
  EXPECT_EQ(status(last), TaskStatus_Cancelled);
  expect_idle_end();
  // The second look comes after the worker has gone idle, when a late result of the aborted run
  // would have shown.
  EXPECT_EQ(status(last), TaskStatus_Cancelled);
  EXPECT_EQ(test_support::folder_entries(out_.path()), std::vector<std::string>{"running.txt"});
}

TEST_F(TaskWindowTest, DestroyingTheWindowStopsARunningRecognition) {
  open();
  const int running = add(ocr_type_TXT, pages(40), out_ / "long.txt");
  // Stage 2 is recognition itself, so the window is destroyed while the engine is at work and not
  // before it has started.
  ASSERT_TRUE(WaitUntil([&] { return status(running) == TaskStatus_Processing && OcrStage == 2; }, kLongWaitMs));
  // The worker still needs this thread for its progress messages while it ends.
  window_.reset();
  EXPECT_FALSE(fs::exists(out_ / "long.txt"));
  // The test does not fix which status remains; it only requires that a stopped task does not pass
  // for a finished one.
  EXPECT_NE(status(running), TaskStatus_Completed);
}

TEST_F(TaskWindowTest, FailingTasksEndFailedNeverCompleted) {
  test_support::TemporaryFolder empty_data, english_only;
  // This folder holds the English data alone, so the German task finds its folder but not its
  // language.
  fs::create_symlink(OcrDataFolder() / "eng.traineddata", english_only / "eng.traineddata");
  // A plain file stands where the third target needs a folder, so writing below it fails whatever
  // rights the test runs with.
  test_support::write_file(out_ / "not-a-folder", "x");
  struct Case {
    const char* name;
    fs::path data;
    std::u16string language;
    fs::path target;
    // The message the user must be told, or null when the task has to fail without one.
    const char16_t* told;
  };
  const Case cases[] = {
      {"no recognition data", empty_data.path(), u"English", out_ / "a.txt", u"加载库失败！"},
      {"only a missing language", english_only.path(), u"German", out_ / "b.txt", nullptr},
      {"unwritable target folder", english_only.path(), u"English", out_ / "not-a-folder" / "c.txt", nullptr},
  };
  open();
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    told_.clear();
    // Set before the task is added, as the worker may start on it at once.
    setenv("TESSDATA_PREFIX", test.data.c_str(), 1);
    const int index = add(ocr_type_TXT, pages(1), test.target, {test.language});
    ASSERT_TRUE(wait_status(index, TaskStatus_Failed));
    // The worker disables the cancel buttons once it is idle again, after the engine's end stage.
    ASSERT_TRUE(WaitUntil([&] { return !control(QStringLiteral("CancelCurrentBtn"))->IsEnabled(); }, kLongWaitMs));
    // Reaching Failed once is not enough: the status must still be the same after the engine's end
    // stage.
    EXPECT_EQ(status(index), TaskStatus_Failed);
    // One window takes the cases in order, so the place in the array gives the item number: the
    // second case is item 2.
    const int item = static_cast<int>(&test - cases) + 1;
    EXPECT_EQ(item_control("Label1", item)->GetText(), QStringLiteral("处理失败"));
    EXPECT_FALSE(item_control("Progress", item)->IsVisible());
    if (test.told) {
      ASSERT_EQ(told_.size(), 1u);
      EXPECT_EQ(told_[0], QString::fromUtf16(test.told));
      EXPECT_TRUE(told_on_ui_thread_);
    } else {
      EXPECT_TRUE(told_.empty());
    }
    EXPECT_FALSE(fs::exists(test.target));
  }
  SaveScreenshot(window_->GetPaintManager(), QStringLiteral("task_window_failed"), QStringLiteral("ocr"));
}

TEST_F(TaskWindowTest, EachLinkOpensItsOwnTasksFile) {
  // A stand-in xdg-open on PATH records what it was asked to open.
  test_support::TemporaryFolder bin;
  const fs::path opened = bin / "opened.txt";
  // The script appends its first argument as one line, so the file shows both which paths were
  // opened and in what order.
  test_support::write_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.string() + "'\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const std::string path = std::getenv("PATH");
  // The folder goes in front so that this script is found before an installed xdg-open; the rest
  // of PATH stays usable.
  setenv("PATH", (bin.path().string() + ":" + path).c_str(), 1);
  fs::create_directories(out_ / "one");
  fs::create_directories(out_ / "two");
  open();
  // Both results are called a.pdf, so only the full path tells the two links apart.
  const int first = add(ocr_type_PDF, pages(1), out_ / "one" / "a.pdf");
  const int second = add(ocr_type_PDF, pages(1), out_ / "two" / "a.pdf");
  ASSERT_TRUE(wait_status(first, TaskStatus_Completed));
  ASSERT_TRUE(wait_status(second, TaskStatus_Completed));
  // The stand-ins run on their own: one click at a time keeps their lines in click order.
  std::string expected;
  // The links are clicked in the reverse of the order the tasks were added, so opening files
  // simply in task order would fail.
  for (const char* folder : {"two", "one"}) {
    click(control(QString::fromStdU16String(u16(out_ / folder / "a.pdf"))));
    expected += (out_ / folder / "a.pdf").string() + "\n";
    ASSERT_TRUE(WaitUntil([&] { return test_support::read_file(opened).size() >= expected.size(); }, 30000));
  }
  EXPECT_EQ(test_support::read_file(opened), expected);
  setenv("PATH", path.c_str(), 1);
}

TEST_F(TaskWindowTest, FormulaItemsFollowTheirRecordsAndTheWarningItsFlag) {
  open();
  struct Case {
    int status;
    int formula_index;
    const char* status_text;
    const char* shown;  // the one control shown besides the labels
  };
  // Finished and partly failed tasks have a file to open and show the link; the others show Label3
  // in its place.
  const Case cases[] = {
      {TaskStatus_Processing, 0, "正在处理", "Label3"}, {TaskStatus_Waiting, 0, "等待处理", "Label3"},
      {TaskStatus_Completed, 1, "已完成", "link"},      {TaskStatus_Cancelled, 0, "已取消", "Label3"},
      {TaskStatus_Failed, 0, "处理失败", "Label3"},     {TaskStatus_PartlyFailed, 1, "部分失败", "link"},
  };
  int item = 1;
  for (const Case& test : cases) {
    MainTask_INFO task;
    task.nExportType = ocr_type_FORMULA;
    task.nStatus = test.status;
    task.strTaskName = u"公式" + std::u16string(1, static_cast<char16_t>(u'0' + item));
    task.vecFormulaRect = {RECT{0, 0, 10, 10}, RECT{0, 20, 10, 30}};
    // The index counts from 0 while the text counts from 1: index 0 of the two rectangles reads as
    // 1/2.
    task.nFormulaIndex = test.formula_index;
    task.strSavePath = u16(out_ / ("f" + std::to_string(item) + ".docx"));
    task.strSaveFile = u"f" + std::u16string(1, static_cast<char16_t>(u'0' + item)) + u".docx";
    const int index = static_cast<int>(MainTaskList.append(task));
    // Formula records do not pass through AddOcrTask: the record is appended first, then the
    // window is told its index. SendMessage returns after the message is handled, so the item can
    // be checked at once.
    window_->SendMessage(kMsgFormulaTaskAdded, static_cast<WPARAM>(index), 0);
    SCOPED_TRACE(test.status_text);
    EXPECT_EQ(item_control("Label1", item)->GetText(), QString::fromUtf8(test.status_text));
    EXPECT_EQ(item_control("Label2", item)->GetText(), QString::fromStdU16String(task.strTaskName));
    const bool link = std::string(test.shown) == "link";
    EXPECT_EQ(item_control("Label3", item)->IsVisible(), !link);
    EXPECT_EQ(control(QString::fromStdU16String(task.strSavePath)) != nullptr, link);
    if (test.status == TaskStatus_Processing) {
      EXPECT_EQ(item_control("Label3", item)->GetText(), QStringLiteral("正在识别公式1/2"));
    }
    ++item;
  }
  // The worker never takes a formula task.
  WaitUntil([] { return false; }, 1500);
  EXPECT_EQ(main_.all_done, 0);

  dui::CControlUI* warning = control(QStringLiteral("labWarnning"));
  window_->SendMessage(kMsgTaskWarning, 0, 0);
  // Without the failure flag the message shows nothing.
  EXPECT_FALSE(warning->IsVisible());
  for (int connected : {1, 0}) {
    g_bNetworkConnected = connected;
    // Set again in each round, because handling the message clears it; the connection state then
    // only picks the text.
    FormulaFailureFlag = 1;
    window_->SendMessage(kMsgTaskWarning, 0, 0);
    EXPECT_TRUE(warning->IsVisible());
    EXPECT_EQ(warning->GetText(), connected ? QStringLiteral("公式识别失败，请稍后再试")
                                            : QStringLiteral("网络连接已断开，请检查网络后再试"));
    EXPECT_EQ(FormulaFailureFlag, 0);
  }
  SaveScreenshot(window_->GetPaintManager(), QStringLiteral("task_window_formula_items"), QStringLiteral("ocr"));
  click(control(QStringLiteral("btnMoveToMainTask")));
  EXPECT_FALSE(warning->IsVisible());
  // Moving to the main window hides the warning within the click, while the request to hide the
  // task window reaches the main window later and is waited for.
  ASSERT_TRUE(WaitUntil([&] { return main_.hide_requests == 1; }));
}

}  // namespace
