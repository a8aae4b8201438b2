// A 50-page text task through the task window (its worker, every progress message sent to the
// window and painted) against the same pages through the engine wrapper with no window, in turn.
#include <bench_support/brief_run.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <dui/paint_manager.h>
#include <dui/runtime.h>
#include <win/text.h>

#include <QApplication>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/logger.h"
#include "ocr/main_task_window.h"
#include "ocr/ocr_engine.h"
#include "ocr/ocr_languages.h"
#include "support/bench_timing.h"
#include "text_pages.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 50;

// Built on the first call to get(), so the Qt application, message backend, skin folder, logger
// and page images exist once per process. The benchmark calls get() before its timed part, which
// keeps the drawing of the pages out of both sides.
class Scratch {
 public:
  static Scratch& get() {
    static Scratch scratch;
    return scratch;
  }
  const fs::path& folder() const { return folder_; }
  const std::vector<std::u16string>& pages() const { return pages_; }

 private:
  Scratch() {
    // QApplication keeps using argc and argv for as long as it lives, so they are static rather
    // than locals of this constructor.
    static int argc = 1;
    static char name[] = "task_window_bench";
    static char* argv[] = {name, nullptr};
    // The final 0 leaves a platform already named in the environment alone. It has to come before
    // the QApplication, which reads the variable while it is built.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Kept to the end of the process: at static destruction Qt's own statics are gone already.
    new QApplication(argc, argv);
    dui::InstallMessageBackend();
    const char* program = std::getenv("ORVEX_PROGRAM_DIR");
    dui::CPaintManagerUI::SetInstance(QString::fromLocal8Bit(program ? program : ORVEX_PROGRAM_DIR_DEFAULT) + u'/');
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/orvex-task-window-bench-XXXXXX";
    folder_ = mkdtemp(pattern);
    g_logger.Open((folder_.string() + "/").c_str());
    OcrLanguagesCurrent = OcrLanguagesOther;
    for (int page = 0; page < kPages; ++page) {
      const fs::path file = folder_ / ("page" + std::to_string(page) + ".jpg");
      ocr_test::write_text_page(file, ocr_test::Script::english, 2480, 3508, 300);
      pages_.push_back(win::utf8_to_utf16(file.string()));
    }
  }
  // The log lives inside the folder, so it is closed first. The error_code form keeps a failed
  // removal from throwing out of a destructor.
  ~Scratch() {
    g_logger.Close();
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  fs::path folder_;
  std::vector<std::u16string> pages_;
};

// Both sides share one run counter, so successive calls give out1.txt, out2.txt and so on over the
// same 50 input pages. Only the output path differs between runs.
MainTask_INFO text_task(int run) {
  MainTask_INFO task;
  task.nExportType = ocr_type_TXT;
  task.vecLanguage = {u"English"};
  task.vecFilePath = Scratch::get().pages();
  task.strSavePath = win::utf8_to_utf16((Scratch::get().folder() / ("out" + std::to_string(run) + ".txt")).string());
  return task;
}

// Goal: x_floor at most 1.02.
void BM_TextTaskThroughTheWindowOverTheWrapper(benchmark::State& state) {
  Scratch::get();
  // Output names stay new across repetitions, and no box ever waits for an answer.
  static int run = 0;
  TaskWindowPrompts prompts = ProgramTaskWindowPrompts();
  prompts.ask = [](HWND, const QString&) { return 1; };
  prompts.tell = [](HWND, const QString&) {};
  prompts.open_file = [](const std::u16string&) { return true; };
  std::u16string next_path;
  // Captures next_path by reference, so it hands back whatever path the window side stored just
  // before adding its task.
  prompts.choose_save_file = [&](std::u16string& path, const std::u16string&, HWND) {
    path = next_path;
    return 0;
  };
  CMainTaskWindow window(QStringLiteral("MainTaskDialog.xml"), nullptr, prompts);
  if (!window.Create(nullptr, QStringLiteral("后台任务"), dui::UI_WNDSTYLE_DIALOG, 0)) {
    state.SkipWithError("the task window could not be made");
    return;
  }
  window.ShowWindow(true, false);
  // The worker is up before the first timed round, so its start is not charged to that round.
  dui::WaitWhilePumping([&] { return window.IsWorkerRunning(); }, 10000);
  bench_timing::against_floor(
      state,
      [&] {
        const MainTask_INFO task = text_task(++run);
        next_path = task.strSavePath;
        // Taken before the task is added, because the wait relies on the new task landing at the
        // old end of the list: with 4 entries before, it is looked up at index 4.
        const std::size_t index = MainTaskList.size();
        window.AddOcrTask(task);
        dui::WaitWhilePumping([&] {
          MainTask_INFO done;
          // The copy is tested first, so the status is read only from an entry that was really
          // found.
          return MainTaskList.copy_at(index, done) && done.nStatus == TaskStatus_Completed;
        });
      },
      [&] {
        MainTask_INFO task = text_task(++run);
        // The window and its worker still exist and share this list, so the entry goes in already
        // marked as being processed, not as a fresh task.
        task.nStatus = TaskStatus_Processing;
        const int index = static_cast<int>(MainTaskList.append(task));
        // With no window handle set, the wrapper runs without a window to report to. The handle is
        // put back afterwards because the next window round needs it for its progress messages.
        const HWND window_handle = OcrTaskWindow.exchange(nullptr);
        HalvetOCR ocr;
        // Pages are processed only if both load and init succeed, while the unload below runs
        // either way.
        if (ocr.FRE_Load() && ocr.FRE_Init()) ocr.FRE_ImageProcess(index);
        ocr.FRE_Unload();
        OcrTaskWindow = window_handle;
      });
}

}  // namespace

// Real time is measured because the window side does its work on another thread, which the main
// thread's CPU time would miss.
BENCHMARK(BM_TextTaskThroughTheWindowOverTheWrapper)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_support::iterations(3))
    ->UseRealTime();
