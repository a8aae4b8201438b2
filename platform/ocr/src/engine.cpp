// The engine: its data folder, profiles, parameters and compound languages.
#include "ocr/engine.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include <win/capacity.h>

namespace ocr {

namespace {

// The widest parallel loop tesseract opens inside one page.
constexpr int kTesseractPageThreads = 10;
// What one recognition worker holds at its peak on an A4 page at 300 dpi (about 180 MB measured:
// the language model, the page in its several forms, the page's PDF being made), with room.
constexpr std::size_t kRecognizerBytes = std::size_t{256} << 20;

// The extension is compared first, so other entries are never asked for their type. An entry whose
// type cannot be read counts as no data file instead of throwing.
bool is_traineddata(const std::filesystem::directory_entry& entry) {
  std::error_code error;
  return entry.path().extension() == ".traineddata" && entry.is_regular_file(error);
}

// Splits at each '+' and keeps empty pieces, so that the caller can refuse them: "chi_sim+eng"
// gives two parts, "eng+" gives "eng" and "", and an empty code gives one empty part.
std::vector<std::string> language_parts(const std::string& code) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= code.size()) {
    // The last part has no '+' after it: npos is brought down to the size, and start then becomes
    // size + 1, which ends the loop.
    const std::size_t end = std::min(code.find('+', start), code.size());
    parts.push_back(code.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

bool HasRecognitionData(const std::filesystem::path& data_folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(data_folder, error);
  // A folder that is missing or cannot be opened counts as one without data.
  if (error) return false;
  return std::any_of(begin(entries), end(entries), is_traineddata);
}

bool HasLanguageData(const std::string& code, const std::filesystem::path& data_folder) {
  if (code.empty()) return false;
  const std::vector<std::string> parts = language_parts(code);
  return std::all_of(parts.begin(), parts.end(), [&](const std::string& part) {
    std::error_code error;
    // An empty part is refused before the lookup, which would otherwise ask for a file named just
    // ".traineddata".
    return !part.empty() && std::filesystem::is_regular_file(data_folder / (part + ".traineddata"), error);
  });
}

int RecognitionWorkers(int pages) {
  // Raised to 1 before the cast, since a negative count would turn into a huge unsigned one.
  return win::workers_that_fit(static_cast<std::size_t>(std::max(pages, 1)), kRecognizerBytes);
}

bool PageThreadsFit(int workers) {
  int page_threads = kTesseractPageThreads;
  if (const char* limit = std::getenv("OMP_THREAD_LIMIT")) {
    // atoi gives 0 for text that is no number, so such a limit is ignored like a zero or negative
    // one. A limit can only lower the ten: 2 gives 2, 16 leaves 10.
    const int value = std::atoi(limit);
    if (value > 0) page_threads = std::min(page_threads, value);
  }
  return std::max(1, workers) * page_threads <= win::available_cores();
}

Result Engine::Create(const EngineSettings& settings, std::unique_ptr<Engine>& engine) {
  if (!HasRecognitionData(settings.data_folder)) {
    return Result::failure("no recognition data in " + settings.data_folder.string());
  }
  EngineSettings chosen = settings;
  std::error_code error;
  // If no temporary folder can be found the path stays empty, and the folder check below refuses
  // it.
  if (chosen.working_folder.empty()) chosen.working_folder = std::filesystem::temp_directory_path(error);
  if (!std::filesystem::is_directory(chosen.working_folder, error)) {
    return Result::failure("the working folder " + chosen.working_folder.string() + " is not a folder");
  }
  // leptonica's complaints about unreadable files reach the caller as failed steps instead.
  setMsgSeverity(L_SEVERITY_NONE);
  // tesseract's messages go to one process-wide file.
  tesseract::TessBaseAPI messages;
  const std::string log_file = chosen.log_file.empty() ? std::string("/dev/null") : chosen.log_file.string();
  // The setting is global to tesseract, so it outlasts this short-lived instance, and a later
  // Create redirects the messages of earlier engines too.
  messages.SetVariable("debug_file", log_file.c_str());
  engine.reset(new Engine(std::move(chosen)));
  return {};
}

Result Engine::LoadPredefinedProfile(const std::string& profile_name) {
  // A refused name leaves the profile chosen before in place.
  if (profile_name != "BookArchiving_Accuracy" && profile_name != "DocumentConversion_Accuracy") {
    return Result::failure("no profile " + profile_name);
  }
  profile_ = profile_name;
  return {};
}

DocumentProcessingParams Engine::CreateDocumentProcessingParams() const {
  // Both profiles find the page's layout themselves.
  return DocumentProcessingParams{};
}

Result Engine::CreateCompoundTextLanguage(const std::vector<std::string>& codes, std::string& language) const {
  Result result;
  std::vector<std::string> chosen;
  for (const std::string& code : codes) {
    if (code.empty()) {
      result.notes.push_back("a language without recognition data was dropped");
    } else if (!HasLanguageData(code, settings_.data_folder)) {
      result.notes.push_back("the language " + code + " is not installed and was dropped");
    } else {
      // Repeats are dropped part by part and the first place wins: "chi_sim+eng", "eng", "deu"
      // become "chi_sim+eng+deu".
      for (std::string& part : language_parts(code)) {
        if (std::find(chosen.begin(), chosen.end(), part) == chosen.end()) chosen.push_back(std::move(part));
      }
    }
  }
  // The failure is set on the result already in hand, so the notes saying why each code was
  // dropped reach the caller. The language passed in is left as it was.
  if (chosen.empty()) {
    result.status = Status::failed;
    result.message = "no language with recognition data";
    return result;
  }
  language.clear();
  for (const std::string& part : chosen) language += (language.empty() ? "" : "+") + part;
  return result;
}

std::unique_ptr<Document> Engine::CreateDocument() const { return std::make_unique<Document>(settings_); }

}  // namespace ocr
