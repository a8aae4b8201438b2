// The formula worker against the scripted HTTPS server and the real pandoc: task messages and
// statuses by case, the formula text, the document and its opening.
#include "ocr/formula_recognition.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <win/messages.h>
#include <win/text.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <thread>

#include "foundation/account_token.h"
#include "foundation/app_paths.h"
#include "foundation/conctrl_ini.h"
#include "foundation/logger.h"
#include "foundation/main_window_start.h"
#include "foundation/program_globals.h"
#include "foundation/program_messages.h"
#include "foundation/public_data.h"
#include "ocr/formula_document.h"
#include "ocr/main_task.h"
#include "system_functions.h"
#include "formula_service_fixture.h"

namespace {

namespace fs = std::filesystem;

// The worker is told this number through SetNotifyTarget and the window filters on it, so both
// must use the same one.
constexpr UINT kTaskMessage = 1417;
constexpr UINT kTimeoutTimer = 77;

// The main window of the tests: records the task messages and ends the loop once enough came.
struct MainWindowStandIn {
  // The codes in order of arrival. In the tables below, 3 comes once for each region begun and -2
  // after a region that failed; the last code is the outcome of the task: 2 completed, -2 partly
  // failed, -3 failed, -1 cancelled.
  std::vector<int> codes;
  // Must be set before a task message is dispatched, since calling an empty std::function throws.
  // run_until sets it before it starts the loop.
  std::function<bool()> finished;
  // Optional; runs on the window's thread while the message is being handled, so a test can cancel
  // the task or destroy the worker at an exact code.
  std::function<void(int code)> on_code;
  HWND window = nullptr;

  MainWindowStandIn() {
    // The code is recorded first, then on_code acts on it, then finished is asked, so the
    // condition already sees the newest code and whatever on_code changed.
    window = win::create_window([this](HWND, UINT message, WPARAM, LPARAM lparam) -> LRESULT {
      if (message == kTaskMessage) {
        codes.push_back(static_cast<int>(lparam));
        if (on_code) on_code(static_cast<int>(lparam));
        if (finished()) win::post_quit_message(0);
      }
      // The timer is the way out when the expected codes never come: the loop ends and the test
      // fails on its comparison instead of hanging.
      if (message == WM_TIMER) win::post_quit_message(0);
      return 0;
    });
    g_hMainWnd = window;
  }
  // The global is cleared before the window goes, so nobody picks up a dead handle from it. Tests
  // declare the worker after this object, which destroys the worker first.
  ~MainWindowStandIn() {
    g_hMainWnd = nullptr;
    win::destroy_window(window);
  }
  // The condition is checked before the loop starts, because when it already holds there may be no
  // further message to end the loop. The timer gives up after 120,000 ms, two minutes.
  void run_until(std::function<bool()> done) {
    finished = std::move(done);
    win::set_timer(window, kTimeoutTimer, 120'000);
    if (!finished()) win::run_message_loop();
    win::kill_timer(window, kTimeoutTimer);
  }
  // Stops on the code that reaches the count. A run that gives fewer is ended by the timer and
  // then fails when the lists are compared.
  void run_until(std::size_t count) {
    run_until([this, count] { return codes.size() >= count; });
  }
};

// One server and one page image serve the whole suite, while SetUp puts back the globals that
// tests change. A test adds a waiting task to MainTaskList, lets MainWindowStandIn collect the
// worker's messages, and then reads the task's status and the files it left.
class FormulaRecognitionTest : public FormulaServiceFixture {
 protected:
  static void SetUpTestSuite() {
    SetUpService("formula-worker");
    for (const char* sub : {"temp", "docs", "noprogram"}) fs::create_directories(folder_ / sub);
    // The account service is the scripted server; the probe address names a port where nobody
    // listens, so a probe of it cannot succeed.
    write_ini("AccountService = " + server_->base() +
              "\nProbeAddress = https://localhost:" + std::to_string(http::test::closed_port()) + "/");
    g_appPaths.tempFolder = win::utf8_to_utf16((folder_ / "temp").string()) + u"/";
    image_ = new fs::path(folder_ / "page.png");
    // OpenCV takes rows first: the page is 400 wide and 200 high. The default region of add_task,
    // from (10, 10) to (110, 90), lies inside it and measures 100 by 80.
    cv::Mat page(200, 400, CV_8UC3, cv::Scalar(255, 255, 255));
    cv::putText(page, "x+y", {20, 80}, cv::FONT_HERSHEY_SIMPLEX, 2.0, {0, 0, 0}, 3);
    ASSERT_TRUE(cv::imwrite(image_->string(), page));
  }
  static void TearDownTestSuite() {
    delete image_;
    TearDownService();
  }
  // TasksThatCannotRunFailByTable also calls this by hand before each row, so it may hold only
  // steps that can be repeated within a test.
  void SetUp() override {
    g_strProgramFolder = win::utf8_to_utf16(std::getenv("ORVEX_PROGRAM_DIR")) + u"/";
    g_strLanguageCode = u"eng";
    g_deviceId = u"SN-0042";
    g_bNetworkConnected = 1;
    FormulaFailureFlag = 0;
    ASSERT_NE(g_conctrlIni.SetString(u"UserInfo", u"ID", u"77"), 0);
    fs::remove(folder_ / "opened");
    fs::remove(folder_ / "recognize-replies");
    // No window is given here; a test's window is made known through g_hMainWnd.
    FormulaRecognition::SetNotifyTarget(nullptr, kTaskMessage);
  }

  // Lines "<status> <body>" the recognition stub answers with, in order; then formula "x".
  static void script_replies(const std::vector<std::string>& lines) {
    // Opening truncates the file, so a new script replaces the last one. The stream closes on
    // return, which puts the replies on disk before a task is added.
    std::ofstream out(server_->folder() / "recognize-replies");
    for (const std::string& line : lines) out << line << "\n";
  }
  // The "data" member is a string that holds JSON of its own, so the formula passes through two
  // parsers. A backslash needs four here: `\\\\frac` becomes `\\frac` after the outer parse and
  // `\frac` after the inner one.
  static std::string formula_reply(const std::string& latex) {
    return R"(200 {"code":1000,"data":"{\"latex_styled\":\")" + latex + R"(\"}"})";
  }

  // The worker is not handed the task; it has to find it waiting in the list. All regions get the
  // same rectangle, so the regions of a task differ by the order of the scripted replies. The
  // counter gives each task a folder of its own, so a document from an earlier test cannot be
  // taken for this one's.
  static std::size_t add_task(int regions, const fs::path& image = *image_, RECT region = {10, 10, 110, 90}) {
    MainTask_INFO task;
    task.nExportType = ocr_type_FORMULA;
    task.nStatus = TaskStatus_Waiting;
    task.vecFilePath = {win::utf8_to_utf16(image.string())};
    static int number = 0;
    task.strSavePath = win::utf8_to_utf16((folder_ / "docs" / std::to_string(++number) / "Formula.docx").string());
    task.vecFormulaRect.assign(static_cast<std::size_t>(regions), region);
    return MainTaskList.append(task);
  }
  // The result is a copy taken at the time of the call; ask again to see what the worker changed
  // since.
  static MainTask_INFO task_at(std::size_t index) {
    MainTask_INFO task;
    MainTaskList.copy_at(index, task);
    return task;
  }

  static fs::path* image_;
};

fs::path* FormulaRecognitionTest::image_ = nullptr;

// A task without regions still completes, with the codes 1, 1, 2 but no document.
TEST_F(FormulaRecognitionTest, TasksOfZeroOneAndThreeRegionsComplete) {
  struct Case {
    int regions;
    std::vector<int> codes;
  };
  const Case cases[] = {{0, {1, 1, 2}}, {1, {1, 1, 3, 2}}, {3, {1, 1, 3, 3, 3, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.regions);
    fs::remove(folder_ / "opened");
    script_replies({formula_reply("a^{2}"), formula_reply(R"(\\\\frac{1}{b})"), formula_reply("c_{3}")});
    // The window is declared before the worker so that it outlives it and can still receive the
    // worker's last messages.
    MainWindowStandIn main_window;
    FormulaRecognition worker;
    const std::size_t index = add_task(c.regions);
    main_window.run_until(c.codes.size());
    EXPECT_EQ(main_window.codes, c.codes);
    EXPECT_EQ(task_at(index).nStatus, TaskStatus_Completed);
    const fs::path document = win::utf16_to_utf8(task_at(index).strSavePath);
    EXPECT_EQ(fs::exists(document), c.regions > 0);
    if (c.regions == 3) {
      // Each formula stands between dollar signs and is followed by an empty line with CR LF ends.
      // The second one shows that the four backslashes of the reply have become one.
      EXPECT_EQ(read_file(folder_ / "temp" / "Formula.txt"), "$a^{2}$\r\n\r\n$\\frac{1}{b}$\r\n\r\n$c_{3}$\r\n\r\n");
      EXPECT_TRUE(opened_becomes(document.string()));
      // Debian's interpreter, where python3-docx is installed.
      const std::string check =
          "/usr/bin/python3 -c \"import docx, sys, zipfile; docx.Document(sys.argv[1]); "
          "print(zipfile.ZipFile(sys.argv[1]).read('word/document.xml').count(b'<m:oMath>'))\" '" +
          document.string() + "' > '" + (folder_ / "maths").string() + "'";
      // Opening the file with python-docx proves that it is readable as a Word document; the count
      // of 3 written to "maths" then means one formula object for each region.
      ASSERT_EQ(std::system(check.c_str()), 0);
      EXPECT_EQ(read_file(folder_ / "maths"), "3\n");
      const auto requests = server_->requests("recognize");
      // The server's log also holds requests from earlier rows and tests, so the test asks for at
      // least three and inspects the last.
      ASSERT_GE(requests.size(), 3u);
      const std::string body = requests.back()["body"].GetString();
      EXPECT_EQ(body.rfind("u_id=77&sn=SN-0042&requestId=", 0), 0u) << body.substr(0, 80);
      // The encoded text reads "data:image/jpg;base64,/9j/", and /9j/ is how the first three bytes
      // of a JPEG (FF D8 FF) look in base64. So the cut-out was sent as a real JPEG.
      EXPECT_NE(body.find("&fileBase64=data%3Aimage%2Fjpg%3Bbase64%2C%2F9j%2F"), std::string::npos);
    }
    // Every cut-out of a recognised region is gone from the temp folder.
    for (const auto& entry : fs::directory_iterator(folder_ / "temp")) EXPECT_NE(entry.path().extension(), ".jpg");
  }
}

// A reply without a usable formula fails its region and the task goes on; a failed exchange ends
// the task at once. That is why three regions with a 500 reply give a single 3. If at least one
// formula was recognised, the task ends with -2, status 6 and a document, otherwise with -3,
// status 5 and none.
TEST_F(FormulaRecognitionTest, FailuresByTable) {
  struct Case {
    std::string name;
    int regions;
    std::vector<std::string> replies;
    std::vector<int> codes;
    int status;
    bool document;
    // Whether g_bNetworkConnected is still set afterwards: a useless reply leaves it alone, while
    // a failed exchange clears it.
    bool network_after;
  };
  const std::string no_formula = R"(200 {"code":1000,"data":"not json"})";
  // Well-formed in both layers, but the formula is a number where a string is expected.
  const std::string wrong_type = R"(200 {"code":1000,"data":"{\"latex_styled\":5}"})";
  const Case cases[] = {
      {"one failing region",
       3,
       {formula_reply("a"), no_formula, formula_reply("c")},
       {1, 1, 3, 3, -2, 3, -2},
       6,
       true,
       true},
      {"every region failing", 2, {no_formula, wrong_type}, {1, 1, 3, -2, 3, -2, -3}, 5, false, true},
      {"exchange failing", 3, {"500 {}"}, {1, 1, 3, -2, -3}, 5, false, false},
      // Once overflowed the parser's stack: each such reply fails its region alone.
      {"replies nested 150,000 deep",
       3,
       {"200 " + std::string(150'000, '['), R"(200 {"code":1000,"data":")" + std::string(150'000, '[') + "\"}",
        formula_reply("c")},
       {1, 1, 3, -2, 3, -2, 3, -2},
       6,
       true,
       true},
      {"a reply without end", 2, {"200 #stream endless"}, {1, 1, 3, -2, -3}, 5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole table, so the flags that an earlier row changed are put back
    // here.
    g_bNetworkConnected = 1;
    FormulaFailureFlag = 0;
    script_replies(c.replies);
    MainWindowStandIn main_window;
    FormulaRecognition worker;
    const std::size_t index = add_task(c.regions);
    main_window.run_until(c.codes.size());
    EXPECT_EQ(main_window.codes, c.codes);
    EXPECT_EQ(task_at(index).nStatus, c.status);
    EXPECT_EQ(fs::exists(win::utf16_to_utf8(task_at(index).strSavePath)), c.document);
    EXPECT_EQ(g_bNetworkConnected != 0, c.network_after);
    // The flag is raised in the partly failed rows as well, although those have a document.
    EXPECT_EQ(FormulaFailureFlag.load(), 1);
  }
}

// The codes show how far a task got. With the network down it is turned away with -3 alone, before
// the opening 1, 1. The missing template is noticed after the region was recognised, so no -2
// precedes its -3.
TEST_F(FormulaRecognitionTest, TasksThatCannotRunFailByTable) {
  struct Case {
    std::string name;
    // A function rather than a ready index, because the changes it makes to the globals must come
    // after SetUp has reset them.
    std::function<std::size_t()> add;
    std::vector<int> codes;
    int status;
  };
  const Case cases[] = {
      {"network down before start",
       [] {
         g_bNetworkConnected = 0;
         return add_task(1);
       },
       {-3},
       5},
      {"unreadable image", [] { return add_task(1, folder_ / "missing.png"); }, {1, 1, -3}, 5},
      {"missing template",
       [] {
         g_strProgramFolder = win::utf8_to_utf16((folder_ / "noprogram").string()) + u"/";
         return add_task(1);
       },
       {1, 1, 3, -3},
       5},
      {"region outside the image",
       [] {
         // The rectangle still covers the page from 300 to 400 across and 150 to 200 down, yet the
         // region fails: it is not clipped to the image.
         return add_task(2, *image_, RECT{300, 150, 500, 250});
       },
       {1, 1, 3, -2, 3, -2, -3},
       5},
      {"empty region",
       [] {
         // Left and right are both 10, so the width is zero.
         return add_task(1, *image_, RECT{10, 10, 10, 50});
       },
       {1, 1, 3, -2, -3},
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    MainWindowStandIn main_window;
    FormulaRecognition worker;
    const std::size_t index = c.add();
    main_window.run_until(c.codes.size());
    EXPECT_EQ(main_window.codes, c.codes);
    EXPECT_EQ(task_at(index).nStatus, c.status);
    EXPECT_FALSE(fs::exists(win::utf16_to_utf8(task_at(index).strSavePath)));
  }
}

// The stop comes from within the handling of the first region code. Either way the task must end
// as cancelled, with exactly one -1 as its last code.
TEST_F(FormulaRecognitionTest, CancelAndExitStopTheTaskInHand) {
  for (const bool by_exit : {false, true}) {
    SCOPED_TRACE(by_exit ? "exit" : "cancel");
    MainWindowStandIn main_window;
    auto worker = std::make_unique<FormulaRecognition>();
    // Nine regions leave plenty of work to do when the stop comes, so the task cannot simply
    // finish first.
    const std::size_t index = add_task(9);
    main_window.on_code = [&](int code) {
      // reset() empties the pointer before it runs the destructor, so region codes that arrive
      // during or after the exit are ignored here.
      if (code != FormulaCode_Region || !worker) return;
      if (by_exit) {
        worker.reset();
      } else {
        MainTaskList.set_status(index, TaskStatus_Cancelled);
      }
    };
    // How many region codes come before the stop takes effect depends on timing, so the test waits
    // for -1 instead of a fixed count.
    main_window.run_until([&] { return !main_window.codes.empty() && main_window.codes.back() == -1; });
    ASSERT_FALSE(main_window.codes.empty());
    EXPECT_EQ(main_window.codes.back(), -1);
    EXPECT_EQ(std::count(main_window.codes.begin(), main_window.codes.end(), -1), 1);
    EXPECT_EQ(task_at(index).nStatus, TaskStatus_Cancelled);
    if (by_exit) {
      EXPECT_FALSE(fs::exists(win::utf16_to_utf8(task_at(index).strSavePath)));
    }
  }
}

// The first formula is good so that a document is made and can be searched; with all four refused
// there would be nothing to look into.
TEST_F(FormulaRecognitionTest, FormulasThatAreMoreThanMathsFailTheirRegionAndReachNoFile) {
  const fs::path secret = folder_ / "secret.txt";
  {
    // The inner scope closes the stream, so the word is on disk before the worker starts.
    std::ofstream out(secret);
    out << "SECRETWORD";
  }
  // Once each put the file, or a picture fetched from the address, into the document.
  script_replies({formula_reply("a^{2}"), formula_reply("x$ ![](" + secret.string() + ") $y"),
                  formula_reply(R"(\\lstinputlisting{)" + secret.string() + "}"),
                  formula_reply("x$ ![](" + server_->base() + "/files/p.png) $y")});
  MainWindowStandIn main_window;
  FormulaRecognition worker;
  const std::size_t index = add_task(4);
  // After 1, 1 the good region gives 3, the three refused ones give 3, -2 each, and the last -2 is
  // the outcome of the whole task.
  const std::vector<int> codes = {1, 1, 3, 3, -2, 3, -2, 3, -2, -2};
  main_window.run_until(codes.size());
  EXPECT_EQ(main_window.codes, codes);
  EXPECT_EQ(task_at(index).nStatus, TaskStatus_PartlyFailed);
  EXPECT_EQ(read_file(folder_ / "temp" / "Formula.txt"), "$a^{2}$\r\n\r\n");
  const fs::path document = win::utf16_to_utf8(task_at(index).strSavePath);
  ASSERT_TRUE(fs::exists(document));
  const std::string listing = folder_.string() + "/listing";
  ASSERT_EQ(std::system(("unzip -l '" + document.string() + "' > '" + listing + "'").c_str()), 0);
  EXPECT_EQ(read_file(listing).find("word/media"), std::string::npos);
  const std::string body = folder_.string() + "/body";
  ASSERT_EQ(std::system(("unzip -p '" + document.string() + "' > '" + body + "'").c_str()), 0);
  EXPECT_EQ(read_file(body).find("SECRETWORD"), std::string::npos);
  EXPECT_TRUE(server_->requests("/files/").empty());
}

TEST_F(FormulaRecognitionTest, AnExitCancelsTheExchangeInFlight) {
  // A byte every 10 s: the exchange neither stalls nor ends.
  script_replies({"200 #stream trickle:10000"});
  MainWindowStandIn main_window;
  auto worker = std::make_unique<FormulaRecognition>();
  // The log still holds the requests of earlier tests, so the count is taken before the task is
  // added and compared later.
  const std::size_t before = server_->requests("recognize").size();
  const std::size_t index = add_task(2);
  // The region code can arrive before the request has reached the server, which is why the
  // server's log is polled afterwards.
  main_window.run_until([&] { return !main_window.codes.empty() && main_window.codes.back() == FormulaCode_Region; });
  const auto asked_by = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (server_->requests("recognize").size() == before && std::chrono::steady_clock::now() < asked_by) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GT(server_->requests("recognize").size(), before);
  // Time for the worker to get from sending the request to waiting for the slow reply.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto start = std::chrono::steady_clock::now();
  worker.reset();
  // The bytes come 10 s apart, so an exit within 2 s cannot have waited for the next one: the
  // exchange was broken off.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // No message loop runs after the reset, so the status must already be final when the destructor
  // returns.
  EXPECT_EQ(task_at(index).nStatus, TaskStatus_Cancelled);
  EXPECT_FALSE(fs::exists(win::utf16_to_utf8(task_at(index).strSavePath)));
  EXPECT_EQ(g_bNetworkConnected, 1) << "an exit is no network failure";
}

// The two Chinese codes have templates of their own; Japanese falls back to the English one. An
// empty list of formulas is refused instead of giving an empty document.
TEST(FormulaDocument, TemplateByLanguageAndTextOfFormulas) {
  EXPECT_EQ(formula_template_name(u"zho"), u"FormulaRecoTemplate_chs.docx");
  EXPECT_EQ(formula_template_name(u"zho_nan"), u"FormulaRecoTemplate_cht.docx");
  EXPECT_EQ(formula_template_name(u"jpn"), u"FormulaRecoTemplate_eng.docx");
  EXPECT_EQ(formula_template_name(u"eng"), u"FormulaRecoTemplate_eng.docx");
  EXPECT_EQ(formula_text({"a", "b"}), "$a$\r\n\r\n$b$\r\n\r\n");
  EXPECT_FALSE(formula_make_document({}, fs::temp_directory_path(), "/none.docx", "/none/out.docx"));
}

}  // namespace
