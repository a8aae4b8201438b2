// The OCR engine layer on tesseract: the engine, its profiles and parameters, compound languages,
// documents of image files, recognition with page events and cancel, and export by format code.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ocr/layout.h"
#include "ocr/result.h"

namespace ocr {

// Page stages the document events report.
enum PageStage : int {
  page_stage_taken = 0,
  page_stage_recognised = 3,
  page_stage_synthesised = 4,
  page_stage_written = 5,
};

enum FileExportFormat : int {
  format_rtf = 0,
  format_xls = 3,
  format_pdf = 4,
  format_text = 6,
  format_docx = 8,
  format_xlsx = 9,
};

// Called from the threads that recognise pages, possibly several at once.
class DocumentEvents {
 public:
  virtual ~DocumentEvents() = default;
  // Polled while a page is recognised; setting cancel abandons the work.
  virtual void OnProgress(int percentage, bool& cancel) = 0;
  // A page reached a stage; Status::cancelled abandons the work.
  virtual Status OnPageProcessed(int page_index, int stage) = 0;
};

struct PagePreprocessingParams {
  // True: the engine estimates each page's resolution; false: the image file's density is used.
  bool auto_resolution = false;
};

struct RecognizerParams {
  std::string text_language;  // a compound language ("chi_sim+eng")
};

struct PdfExportParams {
  int picture_quality = 45;  // JPEG quality of the page pictures, 1..100
  bool pdfa = false;         // finish as PDF/A-2B
};

struct RtfExportParams {
  // 1: each page the size of its picture at its resolution; 2: page_width x page_height twips.
  int page_size_mode = 1;
  int page_width = 0;
  int page_height = 0;
};

struct XlExportParams {};
struct TextExportParams {};

using ExportParams = std::variant<RtfExportParams, XlExportParams, TextExportParams, PdfExportParams>;

struct DocumentProcessingParams {
  bool segment_automatically = true;
  PagePreprocessingParams page_preprocessing;
  RecognizerParams recognizer;
  // Set when the document is to be exported as PDF: the renderer takes each page while its
  // recognition is at hand, so its parameters are needed before processing.
  std::optional<PdfExportParams> pdf_synthesis;
  // Pages recognised at once; 0 chooses by the cores.
  int workers = 0;
};

struct EngineSettings {
  std::filesystem::path data_folder;     // tesseract's traineddata files
  std::filesystem::path working_folder;  // the engine's working files
  std::filesystem::path log_file;        // the engine's own messages; empty: none
};

// Whether the folder holds any traineddata file.
bool HasRecognitionData(const std::filesystem::path& data_folder);
// Whether every part of a compound code ("chi_sim+eng") has its traineddata file in the folder.
bool HasLanguageData(const std::string& code, const std::filesystem::path& data_folder);
// Pages recognised at once for a task of this many pages: one per core the process may use, no
// more than the available memory holds at a worker's peak.
int RecognitionWorkers(int pages);
// Whether tesseract's own threads per page (at most 10, or OMP_THREAD_LIMIT) fit beside that many
// workers on the cores. When they do not, each worker recognises its pages on its own thread:
// tesseract's parallel loops would oversubscribe the cores, and their waiting threads spin.
bool PageThreadsFit(int workers);

class Document;

class Engine {
 public:
  static Result Create(const EngineSettings& settings, std::unique_ptr<Engine>& engine);

  // "BookArchiving_Accuracy" or "DocumentConversion_Accuracy".
  Result LoadPredefinedProfile(const std::string& profile_name);
  const std::string& profile() const { return profile_; }
  DocumentProcessingParams CreateDocumentProcessingParams() const;
  // Joins the codes whose data is installed with "+", in order, without repeats; a note for each
  // code dropped; fails when nothing is left.
  Result CreateCompoundTextLanguage(const std::vector<std::string>& codes, std::string& language) const;
  std::unique_ptr<Document> CreateDocument() const;

  const EngineSettings& settings() const { return settings_; }

 private:
  explicit Engine(EngineSettings settings) : settings_(std::move(settings)) {}
  EngineSettings settings_;
  std::string profile_;
};

class Document {
 public:
  explicit Document(EngineSettings settings);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Checks the image file and adds it as the next page; a file that cannot be a whole image fails.
  Result AddImageFile(const std::string& path);
  int page_count() const { return static_cast<int>(pages_.size()); }
  // Recognises every page, page events on the way; then the layouts enter the document in page
  // order (for PDF each page's own PDF is made while its recognition is at hand).
  Result Process(const DocumentProcessingParams& params, DocumentEvents* events);
  const std::vector<PageLayout>& layouts() const { return layouts_; }
  // Writes the document to path (UTF-8) through a temporary in its folder, renamed when complete;
  // a page event for each page written. A cancel or a failure leaves no file and no temporary.
  Result Export(const std::string& path, int format, const ExportParams& params, DocumentEvents* events);
  // Drops the pages, the layouts and the engine's working files.
  void Close();

 private:
  void DiscardResults();

  EngineSettings settings_;
  std::vector<std::string> pages_;
  std::vector<PageLayout> layouts_;
  // The one-page PDFs the renderer built while processing, in page order, when PDF was asked for.
  std::vector<std::filesystem::path> pdf_page_files_;
  std::optional<PdfExportParams> pdf_synthesis_;
};

}  // namespace ocr
