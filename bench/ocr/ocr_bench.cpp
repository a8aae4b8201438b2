// The OCR engine layer against tesseract's command line in the same run and environment (so the
// same OMP_THREAD_LIMIT): one A4 page at 300 dpi to text and PDF, a 20-page searchable PDF against
// a command-line process a page joined by qpdf, and a 32-page task whose pages are recognised in
// parallel against its single-page rate and against separate processes.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <ocr/engine.h>

#include <bench_support/core_limit.h>
#include "support/bench_timing.h"
#include "text_pages.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTaskPages = 32;
constexpr int kPdfPages = 20;

std::string data_folder() {
  if (const char* prefix = std::getenv("TESSDATA_PREFIX")) return prefix;
  return "/usr/share/tesseract-ocr/5/tessdata";
}

class Scratch {
 public:
  static Scratch& get() {
    static Scratch scratch;
    return scratch;
  }
  const fs::path& folder() const { return folder_; }
  const std::vector<std::string>& pages() const { return pages_; }

 private:
  Scratch() {
    char pattern[] = "/tmp/orvex-ocr-bench-XXXXXX";
    folder_ = mkdtemp(pattern);
    for (int page = 0; page < kTaskPages; ++page) {
      pages_.push_back((folder_ / ("page" + std::to_string(page) + ".jpg")).string());
      ocr_test::write_text_page(pages_.back(), ocr_test::Script::english, 2480, 3508, 300);
    }
  }
  ~Scratch() {
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  fs::path folder_;
  std::vector<std::string> pages_;
};

// An engine set up as the main program's wrapper sets it up, with the pages added; the engine
// outlives its document.
struct Recognition {
  std::unique_ptr<ocr::Engine> engine;
  ocr::DocumentProcessingParams params;
  std::unique_ptr<ocr::Document> document;
};

Recognition prepare(const std::vector<std::string>& pages, bool with_pdf, int workers) {
  Recognition recognition;
  ocr::EngineSettings settings;
  settings.data_folder = data_folder();
  settings.working_folder = Scratch::get().folder();
  if (!ocr::Engine::Create(settings, recognition.engine).ok()) throw std::runtime_error("no engine");
  ocr::Engine& engine = *recognition.engine;
  engine.LoadPredefinedProfile("DocumentConversion_Accuracy");
  recognition.params = engine.CreateDocumentProcessingParams();
  engine.CreateCompoundTextLanguage({"eng"}, recognition.params.recognizer.text_language);
  recognition.params.workers = workers;
  if (with_pdf) recognition.params.pdf_synthesis = ocr::PdfExportParams{};
  recognition.document = engine.CreateDocument();
  for (const std::string& page : pages) recognition.document->AddImageFile(page);
  return recognition;
}

// Pages recognised, the files written, as the main program's wrapper does it.
void recognise(const std::vector<std::string>& pages, const fs::path& output, bool with_pdf, int workers = 0) {
  Recognition recognition = prepare(pages, with_pdf, workers);
  ocr::Document* document = recognition.document.get();
  const ocr::DocumentProcessingParams& params = recognition.params;
  bool written = document->Process(params, nullptr).ok() &&
                 document->Export(output.string() + ".txt", ocr::format_text, ocr::TextExportParams{}, nullptr).ok();
  if (with_pdf)
    written =
        written && document->Export(output.string() + ".pdf", ocr::format_pdf, *params.pdf_synthesis, nullptr).ok();
  if (!written) throw std::runtime_error("recognition failed");
}

void command_line(const std::string& page, const fs::path& output, bool with_pdf) {
  std::vector<std::string> arguments{"tesseract", page, output.string(), "-l", "eng", "txt"};
  if (with_pdf) arguments.push_back("pdf");
  int status = -1;
  ocr_test::run_program(arguments, &status);
  if (status != 0) throw std::runtime_error("tesseract failed");
}

// Every page through its own command-line process, at most `parallel` at once, each on one
// thread as parallel tesseract processes are run (their OpenMP threads would oversubscribe).
void command_lines(const std::vector<std::string>& pages, int parallel) {
  const char* before = std::getenv("OMP_THREAD_LIMIT");
  const std::string saved = before ? before : "";
  setenv("OMP_THREAD_LIMIT", "1", 1);
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> runners;
  for (int runner = 0; runner < parallel; ++runner) {
    runners.emplace_back([&] {
      for (std::size_t page; (page = next++) < pages.size();)
        command_line(pages[page], Scratch::get().folder() / ("cli" + std::to_string(page)), false);
    });
  }
  for (std::thread& runner : runners) runner.join();
  if (before) {
    setenv("OMP_THREAD_LIMIT", saved.c_str(), 1);
  } else {
    unsetenv("OMP_THREAD_LIMIT");
  }
}

// The searchable PDF alone, as the task window's PDF export makes it.
void searchable_pdf(const std::vector<std::string>& pages, const fs::path& output) {
  Recognition recognition = prepare(pages, true, 0);
  ocr::Document* document = recognition.document.get();
  const ocr::DocumentProcessingParams& params = recognition.params;
  if (!document->Process(params, nullptr).ok() ||
      !document->Export(output.string(), ocr::format_pdf, *params.pdf_synthesis, nullptr).ok()) {
    throw std::runtime_error("the searchable PDF failed");
  }
}

// What the command line does for the same: a tesseract process a page, all at once, one thread
// each, then qpdf joins their PDFs in page order.
void command_line_pdfs(const std::vector<std::string>& pages, const fs::path& output) {
  std::ostringstream command;
  command << "cd '" << Scratch::get().folder().string() << "' && printf '%s\\n'";
  for (std::size_t page = 0; page < pages.size(); ++page) command << ' ' << page;
  command << " | OMP_THREAD_LIMIT=1 xargs -P " << pages.size()
          << " -I{} tesseract page{}.jpg cli-pdf{} -l eng pdf 2>/dev/null && qpdf --empty --pages";
  for (std::size_t page = 0; page < pages.size(); ++page) command << " cli-pdf" << page << ".pdf";
  command << " -- '" << output.string() << "'";
  if (std::system(command.str().c_str()) != 0) throw std::runtime_error("failed: " + command.str());
}

// The largest resident size of this process since the last reset, in MB; the reset starts anew.
double peak_megabytes(bool reset) {
  if (reset) {
    std::ofstream("/proc/self/clear_refs") << "5";
    return 0;
  }
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

int available_cores() {
  cpu_set_t cores;
  sched_getaffinity(0, sizeof cores, &cores);
  return CPU_COUNT(&cores);
}

// Goal: x_floor at most 1.05.
void BM_OnePageTextAndPdfOverCommandLine(benchmark::State& state) {
  const std::vector<std::string> page{Scratch::get().pages().front()};
  const fs::path folder = Scratch::get().folder();
  bench_timing::against_floor(
      state, [&] { recognise(page, folder / "layer", true); },
      [&] { command_line(page.front(), folder / "cli", true); });
}

// Goals: x_ideal (the task's pages per second over cores x the single-page rate) at least 0.8,
// x_processes (separate processes' time over the task's) at least 1.
void BM_TaskPagesInParallel(benchmark::State& state) {
  const bench_support::CoreLimit limit(static_cast<int>(state.range(0)));
  const int cores = available_cores();
  const std::vector<std::string>& pages = Scratch::get().pages();
  const fs::path folder = Scratch::get().folder();
  std::vector<double> task_times, page_times, process_times;
  for (auto _ : state) {
    task_times.push_back(bench_timing::seconds_of([&] { recognise(pages, folder / "task", false); }));
    state.PauseTiming();
    page_times.push_back(bench_timing::seconds_of([&] { recognise({pages.front()}, folder / "page", false, 1); }));
    process_times.push_back(bench_timing::seconds_of([&] { command_lines(pages, cores); }));
    state.ResumeTiming();
  }
  const double task = bench_timing::median(task_times);
  const double page = bench_timing::median(page_times);
  state.counters["cores"] = cores;
  state.counters["pages_per_s"] = kTaskPages / task;
  state.counters["x_ideal"] = (kTaskPages / task) / (cores / page);
  state.counters["x_processes"] = bench_timing::median(process_times) / task;
}

// Goal: x_floor at most 1.1 for 20 pages; peak_MB is this process's largest resident size while
// it makes them.
void BM_SearchablePdfOverParallelCommandLines(benchmark::State& state) {
  const std::vector<std::string> pages(Scratch::get().pages().begin(), Scratch::get().pages().begin() + kPdfPages);
  const fs::path folder = Scratch::get().folder();
  double peak = 0;
  bench_timing::against_floor(
      state,
      [&] {
        peak_megabytes(true);
        searchable_pdf(pages, folder / "searchable.pdf");
        peak = std::max(peak, peak_megabytes(false));
      },
      [&] { command_line_pdfs(pages, folder / "cli-joined.pdf"); });
  state.counters["peak_MB"] = peak;
}

}  // namespace

BENCHMARK(BM_SearchablePdfOverParallelCommandLines)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OnePageTextAndPdfOverCommandLine)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_TaskPagesInParallel)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
