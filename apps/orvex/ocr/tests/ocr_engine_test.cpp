// The OCR engine wrapper: a task of generated pages through load, init, recognition and unload,
// with the task window's messages recorded, cancels from the window's thread and failing tasks.
#include <gtest/gtest.h>

#include <test_support/files.h>
#include <test_support/temporary_folder.h>

#include <cstdlib>
#include <thread>

#include <win/messages.h>
#include <win/text.h>

#include "foundation/logger.h"
#include "foundation/program_messages.h"
#include "ocr/main_task.h"
#include "ocr/ocr_engine.h"
#include "ocr/ocr_languages.h"
#include "text_pages.h"

namespace {

using ocr_test::Script;

// The worker posts this after FRE_Unload, so it ends the message loop once the task is over. The
// window procedure takes it out before recording, and it never shows up in messages.
constexpr UINT kTaskDone = WM_USER + 1;

// One message as the window saw it. The stage is copied at arrival because OcrStage is a global
// that has moved on by the time a test looks at the list.
struct Message {
  UINT id;
  WPARAM wparam;
  LPARAM lparam;
  int stage;  // OcrStage when it arrived
};

// The task window's part: records what arrives, marks stage 4 on 1358 as the window does, and
// runs a test's reaction on its own thread.
class RecordingWindow {
 public:
  std::function<void(const Message&)> react;

  RecordingWindow() {
    // The procedure captures this, so the object has to stay where it was built for as long as the
    // window lives.
    window_ = win::create_window([this](HWND, UINT id, WPARAM wparam, LPARAM lparam) -> LRESULT {
      if (id == kTaskDone) {
        win::post_quit_message(0);
        return 0;
      }
      // The stage is set before the Message below is built, so the 1358 message is itself recorded
      // with stage 4.
      if (id == kMsgOcrStage) OcrStage = 4;
      const Message message{id, wparam, lparam, OcrStage};
      messages.push_back(message);
      // The lparam is a pointer to the text; the string is copied while the message is being
      // handled, so the list does not depend on how long the sender keeps its buffer.
      if (id == kMsgOcrText) texts.push_back(reinterpret_cast<const char16_t*>(lparam));
      // The reaction comes after recording and runs on the thread that pumps messages, while the
      // worker may still be inside the engine. That is how a cancel reaches a running task.
      if (react) react(message);
      return 0;
    });
    OcrTaskWindow = window_;
  }
  ~RecordingWindow() {
    // The global is cleared before the window is destroyed, so nothing reads a handle to a window
    // that is gone.
    OcrTaskWindow = nullptr;
    win::destroy_window(window_);
  }

  // The wrapper's calling order for a task, on a worker thread while this thread runs the loop.
  bool run_task(int index) {
    bool processed = false;
    // The engine works on its own thread because the window belongs to the calling thread, which
    // must be free to run the loop and handle messages during the task.
    std::thread worker([&] {
      HalvetOCR ocr;
      // Each step runs only if the one before succeeded. A cancel flag set during load or init
      // skips recognition and leaves processed false, while the unload below runs in either case.
      if (ocr.FRE_Load() && ocr.FRE_Init() && OcrCancelFlag == 0) processed = ocr.FRE_ImageProcess(index);
      ocr.FRE_Unload();
      win::post_message(window_, kTaskDone, 0, 0);
    });
    win::run_message_loop();
    // The join comes before processed is read, so the worker's write to it is complete and visible
    // here.
    worker.join();
    return processed;
  }

  int count(UINT id) const {
    return static_cast<int>(
        std::count_if(messages.begin(), messages.end(), [id](const Message& m) { return m.id == id; }));
  }
  // Gives the highest wparam among the 1354 messages, or 0 if none came. For a finished two-page
  // task it is 2.
  WPARAM largest_count() const {
    WPARAM largest = 0;
    for (const Message& message : messages)
      if (message.id == kMsgOcrPageCounts) largest = std::max(largest, message.wparam);
    return largest;
  }

  std::vector<Message> messages;
  std::vector<std::u16string> texts;

 private:
  HWND window_;
};

class OcrEngineTest : public ::testing::Test {
 protected:
  // The engine takes its language table, stage and cancel flag from globals, so each test puts
  // them back to a known state before adding tasks.
  void SetUp() override {
    OcrLanguagesCurrent = OcrLanguagesOther;
    OcrStage = 0;
    OcrCancelFlag = 0;
    g_logger.Open((logs_.path().string() + "/").c_str());
    // Two pages are the smallest document that shows page counts and page breaks; the tests below
    // rely on there being exactly two.
    for (int page = 0; page < 2; ++page) {
      pages_.push_back(folder_ / ("page" + std::to_string(page) + ".jpg"));
      texts_.push_back(ocr_test::write_text_page(pages_.back(), Script::english));
    }
  }
  // The log is closed here, before the fixture's members are destroyed and the folder holding it
  // is removed.
  void TearDown() override { g_logger.Close(); }

  // Appends a task over the fixture's pages and returns its index. The list is global and is not
  // emptied between tests, so callers use the returned index and do not assume 0. Special settings
  // are made afterwards through with_task.
  int add_task(int type, const std::string& output, std::vector<std::u16string> languages = {u"English"}) {
    MainTask_INFO task;
    task.nExportType = type;
    task.nStatus = TaskStatus_Processing;
    task.vecLanguage = std::move(languages);
    for (const auto& page : pages_) task.vecFilePath.push_back(win::utf8_to_utf16(page.string()));
    task.strSavePath = win::utf8_to_utf16((folder_ / output).string());
    return static_cast<int>(MainTaskList.append(task));
  }

  // Joins the contents of every file in the log folder. The folder is new for each test, so the
  // text covers what has been logged since SetUp.
  std::string log() const {
    std::string text;
    for (const std::string& name : test_support::folder_entries(logs_.path()))
      text += test_support::read_file(logs_ / name);
    return text;
  }

  // Logs go to a folder of their own, so a test can compare the full contents of folder_: two
  // pages and eight outputs make 10 entries in the first test.
  test_support::TemporaryFolder folder_, logs_;
  std::vector<std::filesystem::path> pages_;
  std::vector<std::string> texts_;
};

TEST_F(OcrEngineTest, EachTypeReportsItsStagesInOrderAndWritesItsFile) {
  struct Case {
    int type;
    const char* output;
    bool synthesis;  // 1358 and stage 5 come only for the word-processor and spreadsheet types
  };
  const Case cases[] = {
      {ocr_type_PDF, "out.pdf", false},  {ocr_type_PDFA, "outa.pdf", false}, {ocr_type_TXT, "out.txt", true},
      {ocr_type_DOCX, "out.docx", true}, {ocr_type_RTF, "out.rtf", true},    {ocr_type_DOC, "out.doc", true},
      {ocr_type_XLS, "out.xls", true},   {ocr_type_XLSX, "out.xlsx", true},
  };
  for (const Case& test : cases) {
    const int index = add_task(test.type, test.output);
    RecordingWindow window;
    ASSERT_TRUE(window.run_task(index)) << test.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder_ / test.output)) << test.output;
    EXPECT_EQ(window.count(kMsgOcrStage), test.synthesis ? 1 : 0) << test.output;
    EXPECT_EQ(window.largest_count(), 2u) << test.output;
    std::vector<int> stages;
    // Repeats of a stage are folded into one entry, so 0, 1, 1, 2, 2, 3 becomes 0, 1, 2, 3. A
    // stage that came back later would appear again and break the comparison.
    for (const Message& message : window.messages)
      if (stages.empty() || stages.back() != message.stage) stages.push_back(message.stage);
    const std::vector<int> expected =
        test.synthesis ? std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7} : std::vector<int>{0, 1, 2, 3, 6, 7};
    EXPECT_EQ(stages, expected) << test.output;
    const bool shows_synthesis = std::count(window.texts.begin(), window.texts.end(), u"正在分析页面准备合成...") > 0;
    EXPECT_EQ(shows_synthesis, test.synthesis) << test.output;
    EXPECT_EQ(window.texts.back(), u"正在卸载引擎...");
  }
  // The folder holds the pages and the outputs, no temporary.
  EXPECT_EQ(test_support::folder_entries(folder_.path()).size(), pages_.size() + std::size(cases));
}

TEST_F(OcrEngineTest, PdfQualityOutsideOneToHundredIs45AndPageSizeComesFromTheTask) {
  // 0 and 150 lie outside 1 to 100 and both come out as 45, while 70 is kept.
  for (int quality : {0, 150, 70}) {
    const int index = add_task(ocr_type_PDF, "q" + std::to_string(quality) + ".pdf");
    MainTaskList.with_task(index, [quality](MainTask_INFO& task) { task.nPdfQuality = quality; });
    RecordingWindow window;
    ASSERT_TRUE(window.run_task(index));
    const auto picture = folder_ / ("q" + std::to_string(quality));
    // With -j, pdfimages writes a JPEG picture out as it is stored in the PDF, so the quality
    // identify reads from it belongs to the engine's own encoding.
    ocr_test::run_program({"pdfimages", "-j", "-f", "1", "-l", "1",
                           (folder_ / ("q" + std::to_string(quality) + ".pdf")).string(), picture.string()});
    EXPECT_EQ(ocr_test::run_program({"identify", "-format", "%Q", picture.string() + "-000.jpg"}),
              quality == 70 ? "70" : "45");
    std::filesystem::remove(picture.string() + "-000.jpg");
  }
  // A size set in the task goes into the document unchanged; 0 by 0 gives 5952 by 8419.
  for (const auto& [width, height, expected] : {std::tuple{11909, 16834, "<w:pgSz w:w=\"11909\" w:h=\"16834\"/>"},
                                                std::tuple{0, 0, "<w:pgSz w:w=\"5952\" w:h=\"8419\"/>"}}) {
    const int index = add_task(ocr_type_DOCX, "size" + std::to_string(width) + ".docx");
    // The sizes are copied into new names because C++17 lambdas cannot capture structured bindings
    // directly.
    MainTaskList.with_task(index, [w = width, h = height](MainTask_INFO& task) {
      task.nPageWidth = w;
      task.nPageHeight = h;
    });
    RecordingWindow window;
    ASSERT_TRUE(window.run_task(index));
    const std::string xml = ocr_test::run_program(
        {"unzip", "-p", (folder_ / ("size" + std::to_string(width) + ".docx")).string(), "word/document.xml"});
    EXPECT_NE(xml.find(expected), std::string::npos) << xml;
  }
}

// Cancels from the task window's thread: before the task starts, while images load, during
// recognition and between recognition and export.
TEST_F(OcrEngineTest, CancelGivesThePartsResultsAndLeavesTheTargetAsItWas) {
  struct Case {
    const char* name;
    int stage;      // the reaction comes at the first 1354 seen in this stage; -1 before start
    bool set_flag;  // the window sets OcrCancelFlag as well as the task's status
    bool result;
  };
  // The result does not say whether a file was written: three of these cancelled tasks return
  // true, and the one stopped during recognition returns false. The target file and the folder are
  // therefore checked separately.
  const Case cases[] = {
      {"before start", -1, false, true},
      {"loading images", 1, true, true},
      {"recognising", 2, true, false},
      {"before export", 3, false, true},
  };
  for (const Case& test : cases) {
    // An earlier case may have left the flag at 1, and run_task would then skip recognition before
    // this case reached its stage.
    OcrCancelFlag = 0;
    const auto target = folder_ / "kept.txt";
    test_support::write_file(target, "the earlier file");
    const int index = add_task(ocr_type_TXT, "kept.txt");
    // No message carries stage -1, so the reaction cannot fire for this case and the status has to
    // be set before the run.
    if (test.stage < 0) MainTaskList.set_status(index, TaskStatus_Cancelled);
    RecordingWindow window;
    bool reacted = false;
    window.react = [&](const Message& message) {
      // The latch limits the reaction to the first match; later page counts in the same stage
      // change nothing.
      if (reacted || message.id != kMsgOcrPageCounts || message.stage != test.stage) return;
      reacted = true;
      MainTaskList.set_status(index, TaskStatus_Cancelled);
      if (test.set_flag) OcrCancelFlag = 1;
    };
    EXPECT_EQ(window.run_task(index), test.result) << test.name;
    EXPECT_EQ(test_support::read_file(target), "the earlier file") << test.name;
    // The exact list also shows that no temporary file stays behind after a cancel.
    EXPECT_EQ(test_support::folder_entries(folder_.path()),
              (std::vector<std::string>{"kept.txt", "page0.jpg", "page1.jpg"}))
        << test.name;
    // No export began.
    EXPECT_TRUE(std::none_of(window.messages.begin(), window.messages.end(), [](const Message& message) {
      return message.stage == 6;
    })) << test.name;
  }
  OcrCancelFlag = 0;
}

TEST_F(OcrEngineTest, FailingAndPartlyFailingTasks) {
  // A missing input: the document of the rest, status 6.
  {
    const int index = add_task(ocr_type_TXT, "rest.txt");
    MainTaskList.with_task(index, [](MainTask_INFO& task) {
      // The missing path goes between the two good pages, so the engine has to carry on past it to
      // reach the last one.
      task.vecFilePath.insert(task.vecFilePath.begin() + 1, u"/no/such/page.jpg");
    });
    RecordingWindow window;
    EXPECT_TRUE(window.run_task(index));
    MainTask_INFO task;
    MainTaskList.copy_at(index, task);
    EXPECT_EQ(task.nStatus, TaskStatus_PartlyFailed);
    const std::string text = test_support::read_file(folder_ / "rest.txt");
    // Two pages remain, and their text holds a single form feed.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 1);
    EXPECT_NE(log().find("OCR File Not Exist! FileName = /no/such/page.jpg"), std::string::npos);
  }
  // A JPEG cut short fails the task.
  {
    // Unlike a missing file, a page that exists but cannot be opened fails the task: although the
    // first page is intact, no output is written.
    const std::string whole = test_support::read_file(pages_[1]);
    test_support::write_file(folder_ / "cut.jpg", whole.substr(0, whole.size() / 2));
    const int index = add_task(ocr_type_TXT, "cut.txt");
    MainTaskList.with_task(
        index, [&](MainTask_INFO& task) { task.vecFilePath[1] = win::utf8_to_utf16((folder_ / "cut.jpg").string()); });
    RecordingWindow window;
    EXPECT_FALSE(window.run_task(index));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "cut.txt"));
    EXPECT_NE(log().find("OCR: OpenImageFile Failed!"), std::string::npos);
  }
  // Languages: the compound of the names, names without data dropped, none left fails.
  struct LanguageCase {
    std::vector<std::u16string> languages;
    const char* logged;  // nullptr: the task fails
  };
  // The first name alone stands for two data sets, chi_sim and eng. In the second case the
  // formulas have no data and drop out, which leaves deu. In the third nothing is left and the
  // task fails.
  const LanguageCase languages[] = {
      {{u"Chinese Simplified and English"}, "text language = chi_sim+eng"},
      {{u"Simple chemical formulas", u"German"}, "text language = deu"},
      {{u"Simple chemical formulas", u"No such language"}, nullptr},
  };
  for (const LanguageCase& test : languages) {
    const int index = add_task(ocr_type_TXT, "languages.txt", test.languages);
    RecordingWindow window;
    EXPECT_EQ(window.run_task(index), test.logged != nullptr);
    if (test.logged != nullptr) {
      EXPECT_NE(log().find(test.logged), std::string::npos);
    } else {
      EXPECT_NE(log().find("OCR: CreateCompoundTextLanguage Failed!"), std::string::npos);
    }
    // The next case starts without an output file; after the failing case there is none, and
    // remove then simply returns false.
    std::filesystem::remove(folder_ / "languages.txt");
  }
  EXPECT_NE(log().find("has no recognition data, dropped"), std::string::npos);
}

TEST_F(OcrEngineTest, NoDataFolderFailsTheLoad) {
  ::setenv("TESSDATA_PREFIX", (folder_ / "no-data").c_str(), 1);
  HalvetOCR ocr;
  EXPECT_FALSE(ocr.FRE_Load());
  // Init depends on a successful load, so it fails as well and logs its own line about the handle.
  EXPECT_FALSE(ocr.FRE_Init());
  ::unsetenv("TESSDATA_PREFIX");
  EXPECT_NE(log().find("Invalid csFreLibraryPath!"), std::string::npos);
  EXPECT_NE(log().find("Invalid libraryHandle!"), std::string::npos);
  // The same object is used again: a failed load does not prevent a later one once the default
  // folder applies.
  EXPECT_TRUE(ocr.FRE_Load());
  EXPECT_TRUE(ocr.FRE_Init());
  EXPECT_TRUE(ocr.FRE_Unload());
}

TEST(OcrLanguageString, NamesOfTheTaskLanguagesCommaSeparated) {
  OcrLanguagesCurrent = OcrLanguagesZho;
  MainTask_INFO task;
  // Names are matched in several display languages, here simplified Chinese, traditional Chinese
  // and English. An unknown name keeps its place as an empty entry, hence the two commas in a row.
  task.vecLanguage = {u"英语", u"Klingon", u"中文簡體+英語", u"German"};
  EXPECT_EQ(HalvetOCR().BuildLanguageString(task), u"English,,ChinesePRC+English,German");
  task.vecLanguage.clear();
  EXPECT_EQ(HalvetOCR().BuildLanguageString(task), u"");
}

}  // namespace
