// A document of image files: pages added and recognised on worker threads, each page's PDF made on
// the thread that recognised it.
#include <tesseract/renderer.h>

#include <leptonica/allheaders.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "ocr/engine.h"
#include "page_recognizer.h"

namespace ocr {

namespace {

std::filesystem::path working_pdf_base(const std::filesystem::path& folder) {
  static std::atomic<unsigned> counter{0};
  return folder / ("orvex-ocr-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

void remove_files(std::vector<std::filesystem::path>& files) {
  for (const std::filesystem::path& file : files) {
    std::error_code error;
    std::filesystem::remove(file, error);
  }
  files.clear();
}

// Pages recognised by several threads: the first failure or cancel stops all of them.
class ProcessRun {
 public:
  // With pdf_pages, each page's PDF is made as its recognition ends, one file per page named there.
  ProcessRun(const EngineSettings& settings, const DocumentProcessingParams& params, DocumentEvents* events,
             const std::vector<std::string>& pages, std::vector<PageLayout>& layouts,
             const std::vector<std::filesystem::path>* pdf_pages)
      : settings_(settings),
        params_(params),
        events_(events),
        pages_(pages),
        layouts_(layouts),
        pdf_pages_(pdf_pages) {}

  Result run() {
    const int page_count = static_cast<int>(pages_.size());
    const int workers = std::min(params_.workers > 0 ? params_.workers : RecognitionWorkers(page_count), page_count);
    const bool page_threads = PageThreadsFit(workers);
    std::vector<std::thread> threads;
    for (int worker = 0; worker < workers; ++worker) {
      threads.emplace_back([this, page_threads] {
        // The limit belongs to the calling thread: other threads keep tesseract's own.
        if (!page_threads) omp_set_max_active_levels(0);
        work();
      });
    }
    for (std::thread& thread : threads) thread.join();
    if (!outcome_.ok()) return outcome_;
    // Without PDF pages the document is built once every page is recognised, in page order.
    if (pdf_pages_ == nullptr) {
      for (int page = 0; page < page_count; ++page) {
        if (!report(page, page_stage_synthesised)) return outcome_;
      }
    }
    return outcome_;
  }

 private:
  void stop(Result result) {
    {
      std::lock_guard lock(outcome_mutex_);
      if (outcome_.ok()) outcome_ = std::move(result);
    }
    abandoned_ = true;
  }

  bool report(int page, int stage) {
    if (events_ == nullptr || events_->OnPageProcessed(page, stage) != Status::cancelled) return true;
    stop(Result::cancellation());
    return false;
  }

  // The page's own PDF, made while its recognition is at hand: no page waits for another, and each
  // picture is encoded on the thread that read it. The export joins the pages in order.
  bool render(int page, PageRecognizer& recognizer) {
    std::filesystem::path base = (*pdf_pages_)[page];
    base.replace_extension();
    tesseract::TessPDFRenderer renderer(base.c_str(), settings_.data_folder.c_str(), false);
    if (renderer.happy() && renderer.BeginDocument("") && renderer.AddImage(&recognizer.api()) &&
        renderer.EndDocument()) {
      return true;
    }
    stop(Result::failure("the page " + pages_[page] + " could not enter the PDF"));
    return false;
  }

  void work() {
    PageRecognizer recognizer(events_, abandoned_);
    if (Result ready = recognizer.init(settings_, params_); !ready.ok()) return stop(std::move(ready));
    const int quality = params_.pdf_synthesis ? params_.pdf_synthesis->picture_quality : 45;
    while (!abandoned_) {
      const int page = next_page_++;
      if (page >= static_cast<int>(pages_.size())) return;
      if (!report(page, page_stage_taken)) return;
      Result recognised = recognizer.recognise(pages_[page], params_.page_preprocessing.auto_resolution, quality);
      if (!recognised.ok()) return stop(std::move(recognised));
      if (!report(page, page_stage_recognised)) return;
      layouts_[page] = recognizer.layout();
      if (pdf_pages_ != nullptr && !render(page, recognizer)) return;
    }
  }

  const EngineSettings& settings_;
  const DocumentProcessingParams& params_;
  DocumentEvents* events_;
  const std::vector<std::string>& pages_;
  std::vector<PageLayout>& layouts_;
  const std::vector<std::filesystem::path>* pdf_pages_;
  std::atomic<int> next_page_{0};
  std::atomic<bool> abandoned_{false};
  std::mutex outcome_mutex_;
  Result outcome_;
};

}  // namespace

Document::Document(EngineSettings settings) : settings_(std::move(settings)) {}

Document::~Document() { Close(); }

Result Document::AddImageFile(const std::string& path) {
  l_int32 format = 0, width = 0, height = 0, bits = 0, samples = 0, colormap = 0;
  if (pixReadHeader(path.c_str(), &format, &width, &height, &bits, &samples, &colormap) != 0) {
    return Result::failure("the image " + path + " cannot be read");
  }
  // The decoder itself tells a JPEG cut short, at an eighth of its size: it gives nothing for data
  // it warns about. What a camera appends after the end marker does not count.
  if (format == IFF_JFIF_JPEG) {
    Pix* reduced = pixReadJpeg(path.c_str(), 0, 8, nullptr, 0);
    if (reduced == nullptr) return Result::failure("the image " + path + " is cut short or damaged");
    pixDestroy(&reduced);
  }
  pages_.push_back(path);
  return {};
}

Result Document::Process(const DocumentProcessingParams& params, DocumentEvents* events) {
  DiscardResults();
  if (pages_.empty()) return Result::failure("the document has no pages");
  if (params.pdf_synthesis &&
      (params.pdf_synthesis->picture_quality < 1 || params.pdf_synthesis->picture_quality > 100)) {
    return Result::failure("the picture quality is not within 1..100");
  }
  layouts_.assign(pages_.size(), {});
  if (params.pdf_synthesis) {
    const std::filesystem::path base = working_pdf_base(settings_.working_folder);
    for (std::size_t page = 0; page < pages_.size(); ++page) {
      pdf_page_files_.push_back(base.string() + "-" + std::to_string(page) + ".pdf");
    }
  }
  Result result =
      ProcessRun(settings_, params, events, pages_, layouts_, params.pdf_synthesis ? &pdf_page_files_ : nullptr).run();
  if (!result.ok()) {
    DiscardResults();
    return result;
  }
  pdf_synthesis_ = params.pdf_synthesis;
  return result;
}

void Document::Close() {
  DiscardResults();
  pages_.clear();
}

void Document::DiscardResults() {
  layouts_.clear();
  pdf_synthesis_.reset();
  remove_files(pdf_page_files_);
}

}  // namespace ocr
