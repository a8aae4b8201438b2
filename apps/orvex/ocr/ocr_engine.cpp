// The OCR engine wrapper: the engine's steps for one task, logged under their operation names.
#include "ocr_engine.h"

#include <QString>

#include <cerrno>
#include <filesystem>
#include <memory>

#include <ocr/engine.h>
#include <win/messages.h>
#include <win/text.h>

#include "foundation/conctrl_ini.h"
#include "foundation/logger.h"
#include "foundation/picture_files.h"
#include "foundation/program_messages.h"
#include "foundation/public_data.h"
#include "foundation/text_lookup.h"
#include "ocr/ocr_document_events.h"
#include "ocr/ocr_languages.h"

// Runs the recognition of one task on an engine object that the whole program shares. FRE_Load
// checks for the recognition data, FRE_Init creates the engine and refuses to do so before that
// check has passed, FRE_ImageProcess does the work, and FRE_Unload drops the engine. Within a task
// the settings are gathered first, then the pictures are added to a document, recognised and
// exported, while OcrStage and OcrTaskWindow carry the progress. Failed steps are raised as
// CAbbyyException and end as a false result inside FRE_ImageProcess.
std::atomic<HWND> OcrTaskWindow{nullptr};

namespace {

// The engine and its data folder are program-wide: one task at a time uses them.
std::unique_ptr<ocr::Engine> g_engine;
// Set by FRE_Load and cleared by FRE_Unload, so after an unload FRE_Load has to run again before
// FRE_Init can succeed.
bool g_dataFolderFound = false;

std::u16string translated(const char16_t* key) {
  return TranslateText(QString::fromStdU16String(key)).toStdU16String();
}

std::string utf8(const std::u16string& text) { return win::utf16_to_utf8(text); }

// Reads the status afresh from the list, because the task copy held by FRE_ImageProcess does not
// see later changes. An index that is no longer in the list counts as cancelled, which stops work
// on a removed task.
int task_status(int index) {
  MainTask_INFO task;
  return MainTaskList.copy_at(static_cast<std::size_t>(index), task) ? task.nStatus : TaskStatus_Cancelled;
}

// Logs a failed engine step under its operation name and raises it.
void check_step(const char* operation, const ocr::Result& result, int line) {
  if (result.ok()) return;
  g_logger.LogError("[%s--%d]OCR: %s Failed! HRESULT = %ld GLE = %d", "HalvetOCR::FRE_ImageProcess", line, operation,
                    static_cast<long>(result.status), errno);
  // The result is known to have failed here, so this call always throws and the code after
  // check_step runs only for steps that went well.
  CheckHResult(result);
}

const char* export_type_name(int nExportType) {
  switch (nExportType) {
    case ocr_type_RTF: return "ocr_type_RTF";
    // DOC is logged as RTF in line with format_code, which exports both types in the RTF format.
    case ocr_type_DOC: return "ocr_type_RTF";
    case ocr_type_XLS: return "ocr_type_XLS";
    case ocr_type_XLSX: return "ocr_type_XLSX";
    case ocr_type_DOCX: return "ocr_type_DOCX";
    case ocr_type_TXT: return "ocr_type_TXT";
    default: return "ocr_type_PDF";
  }
}

int format_code(int nExportType) {
  switch (nExportType) {
    case ocr_type_RTF:
    case ocr_type_DOC: return ocr::format_rtf;
    case ocr_type_XLS: return ocr::format_xls;
    case ocr_type_XLSX: return ocr::format_xlsx;
    case ocr_type_DOCX: return ocr::format_docx;
    case ocr_type_TXT: return ocr::format_text;
    // PDF, PDFA and any unlisted type end here; what sets PDFA apart is the pdfa flag filled in by
    // export_params.
    default: return ocr::format_pdf;
  }
}

// The kind of parameters returned has to fit the format chosen by format_code for the same export
// type, so a new type needs a case in both switches.
ocr::ExportParams export_params(const MainTask_INFO& task) {
  switch (task.nExportType) {
    case ocr_type_RTF:
    case ocr_type_DOC:
    case ocr_type_DOCX: {
      ocr::RtfExportParams rtf;
      // One non-zero dimension is enough to pass both on; only 0 by 0 leaves the page size
      // settings at their defaults.
      if (task.nPageWidth != 0 || task.nPageHeight != 0) {
        rtf.page_size_mode = 2;
        rtf.page_width = task.nPageWidth;
        rtf.page_height = task.nPageHeight;
      }
      return rtf;
    }
    case ocr_type_XLS:
    case ocr_type_XLSX: return ocr::XlExportParams{};
    case ocr_type_TXT: return ocr::TextExportParams{};
    default: {
      ocr::PdfExportParams pdf;
      // Qualities from 1 to 100 are kept and everything else becomes 45, so 80 stays 80 while 0
      // and 101 both give 45.
      pdf.picture_quality = task.nPdfQuality >= 1 && task.nPdfQuality <= 100 ? task.nPdfQuality : 45;
      pdf.pdfa = task.nExportType == ocr_type_PDFA;
      g_logger.LogInfo("[%s--%d]OCR: PDF Quality = %d", "HalvetOCR::FRE_ImageProcess", __LINE__, pdf.picture_quality);
      return pdf;
    }
  }
}

// The tesseract codes of the language string's names; names without one are dropped with a line.
std::vector<std::string> language_codes(const std::u16string& language_string) {
  std::vector<std::string> codes;
  std::size_t start = 0;
  // The last name has no comma after it, so find gives npos and min turns that into the string's
  // length. For "A,B" the pieces end at 1 and 3, then start becomes 4 and the loop stops. An empty
  // string still makes one pass with an empty name.
  while (start <= language_string.size()) {
    const std::size_t end = std::min(language_string.find(u',', start), language_string.size());
    const std::u16string name = language_string.substr(start, end - start);
    std::string code = OcrTesseractCode(name);
    if (code.empty()) {
      g_logger.LogInfo("[%s--%d]OCR: language \"%s\" has no recognition data, dropped", "HalvetOCR::FRE_ImageProcess",
                       __LINE__, utf8(name).c_str());
    } else {
      codes.push_back(std::move(code));
    }
    start = end + 1;
  }
  return codes;
}

}  // namespace

void CheckHResult(const ocr::Result& result) {
  if (result.ok()) return;
  throw CAbbyyException(result.message.empty() ? std::u16string(u"Unknown error") : win::utf8_to_utf16(result.message));
}

bool HalvetOCR::FRE_Load() {
  // An engine that already exists is kept, and the data folder is not checked again.
  if (g_engine) return true;
  const std::filesystem::path data_folder = OcrDataFolder();
  g_logger.LogInfo("[%s--%d]csFreLibraryPath = %s", "HalvetOCR::FRE_Load", __LINE__, data_folder.c_str());
  if (!ocr::HasRecognitionData(data_folder)) {
    g_logger.LogError("[%s--%d]Invalid csFreLibraryPath! GLE = %d", "HalvetOCR::FRE_Load", __LINE__, errno);
    return false;
  }
  g_dataFolderFound = true;
  return true;
}

bool HalvetOCR::FRE_Init() {
  OcrStage = 0;
  SendOcrProgress(OcrTaskWindow, translated(u"正在初始化引擎..."), 0, 0, false);
  if (!g_dataFolderFound) {
    g_logger.LogError("[%s--%d]Invalid libraryHandle! GLE = %d", "HalvetOCR::FRE_Init", __LINE__, errno);
    return false;
  }
  const std::string temp_path = utf8(g_conctrlIni.GetString(u"Extend", u"FRE_TEMP_PATH", u""));
  g_logger.LogInfo("[%s--%d]FRE_TEMP_PATH = %s", "HalvetOCR::FRE_Init", __LINE__, temp_path.c_str());
  const int log_enabled = g_conctrlIni.GetInt(u"Extend", u"FRE_OCR_LOG", 0);
  ocr::EngineSettings settings{OcrDataFolder(), temp_path, {}};
  // Without FRE_OCR_LOG the log file setting keeps its empty default.
  if (log_enabled != 0) settings.log_file = utf8(CPublicData::GetInfoPath()) + "QJ_log/OCR_FRE11.log";
  const ocr::Result created = ocr::Engine::Create(settings, g_engine);
  if (!created.ok()) {
    g_logger.LogError("[%s--%d]GetEngineObjectExFunc Failed! description = %s,GLE = %d", "HalvetOCR::FRE_Init",
                      __LINE__, created.message.c_str(), errno);
    // Besides dropping any engine, this clears the data folder flag and moves OcrStage to 7, so a
    // new attempt has to begin with FRE_Load.
    FRE_Unload();
    return false;
  }
  g_logger.LogInfo("[%s--%d]GetEngineObject For FRE11 OK", "HalvetOCR::FRE_Init", __LINE__);
  return true;
}

bool HalvetOCR::LoadProfile(int nExportType) {
  // The same three export types skip the synthesis progress in
  // CFRDocumentCallback::OnPageProcessed.
  const bool archiving = nExportType == 1 || nExportType == ocr_type_PDF || nExportType == ocr_type_PDFA;
  // The engine must exist, as the pointer is used unchecked. A profile that fails to load raises
  // CAbbyyException instead of returning false.
  CheckHResult(g_engine->LoadPredefinedProfile(archiving ? "BookArchiving_Accuracy" : "DocumentConversion_Accuracy"));
  return true;
}

std::u16string HalvetOCR::BuildLanguageString(MainTask_INFO task) {
  std::u16string names;
  for (const std::u16string& language : task.vecLanguage) {
    std::u16string name;
    for (const OcrLanguageRow& row : OcrLanguagesCurrent) {
      // A language may be given in any of the three display languages. The search does not stop at
      // a match, so the last matching row decides the name.
      if (language == row.text[1] || language == row.text[2] || language == row.text[3]) name = row.text[0];
    }
    // A language without a matching row still adds its comma: if only the second of two matches,
    // the result is ",B". language_codes later sees the empty piece as a name of its own.
    names += name + u",";
  }
  // Removes the comma after the last name; with no languages there is nothing to remove, and
  // pop_back on an empty string is undefined.
  if (!names.empty()) names.pop_back();
  return names;
}

bool HalvetOCR::FRE_ImageProcess(int nTaskIndex) {
  // The task is worked on as a copy, so its files, languages and save path stay fixed for the
  // whole run. Only the status is read from the list again.
  MainTask_INFO task;
  if (nTaskIndex < 0 || !MainTaskList.copy_at(static_cast<std::size_t>(nTaskIndex), task) || !g_engine) {
    g_logger.LogError("[%s--%d]OCR: no task %d or no engine", "HalvetOCR::FRE_ImageProcess", __LINE__, nTaskIndex);
    return false;
  }
  std::unique_ptr<ocr::Document> document;
  try {
    LoadProfile(task.nExportType);
    ocr::DocumentProcessingParams params = g_engine->CreateDocumentProcessingParams();
    g_logger.LogInfo("[%s--%d]OCR: get_PageProcessingParams successfully", "HalvetOCR::FRE_ImageProcess", __LINE__);

    std::string language;
    const ocr::Result compound =
        g_engine->CreateCompoundTextLanguage(language_codes(BuildLanguageString(task)), language);
    // The notes are logged before the check because check_step may throw, and they would then be
    // lost.
    for (const std::string& note : compound.notes) {
      g_logger.LogInfo("[%s--%d]OCR: %s", "HalvetOCR::FRE_ImageProcess", __LINE__, note.c_str());
    }
    check_step("CreateCompoundTextLanguage", compound, __LINE__);
    g_logger.LogInfo("[%s--%d]OCR: text language = %s", "HalvetOCR::FRE_ImageProcess", __LINE__, language.c_str());
    params.recognizer.text_language = language;

    g_logger.LogInfo("[%s--%d]OCR Auto Resolution = %d", "HalvetOCR::FRE_ImageProcess", __LINE__, task.bAutoResolution);
    params.page_preprocessing.auto_resolution = task.bAutoResolution != 0;
    const ocr::ExportParams exporting = export_params(task);
    // For PDF output the same settings go to the processing step here and to Export later; for
    // other types get_if gives null and the defaults stay.
    if (const auto* pdf = std::get_if<ocr::PdfExportParams>(&exporting)) params.pdf_synthesis = *pdf;

    document = g_engine->CreateDocument();
    const int count = static_cast<int>(task.vecFilePath.size());
    CFRDocumentCallback sink(task.nExportType, OcrTaskWindow, count);
    // Cancelling is not a failure, so this and the later status checks return true. The document
    // is released by its unique_ptr on every way out.
    if (task_status(nTaskIndex) == TaskStatus_Cancelled) return true;

    OcrStage = 1;
    const std::u16string loading = translated(u"正在载入图片中...");
    sink.SetText(loading);
    SendOcrProgress(OcrTaskWindow, loading, 0, count, true);
    win::send_message(OcrTaskWindow, kMsgOcrPageCounts, 0, count);
    for (int index = 0; index < count; ++index) {
      if (task_status(nTaskIndex) == TaskStatus_Cancelled) return true;
      const std::string path = utf8(task.vecFilePath[index]);
      if (std::filesystem::exists(path)) {
        // The engine reads only pages the program's picture reader takes: no FIFO, no picture
        // past the program's size, no file cut short.
        const PictureRead page = ReadPicture(path, 8);
        if (page.problem != FileProblem::kNone) {
          g_logger.LogError("[%s--%d]OCR File Not Read! FileName = %s, Reason = %s", "HalvetOCR::FRE_ImageProcess",
                            __LINE__, path.c_str(), FileProblemText(page.problem).toUtf8().constData());
        }
        // A file that exists but cannot be read raises here and ends the whole task, unlike a
        // missing file, which only marks the task as partly failed and lets the loop go on.
        check_step("OpenImageFile",
                   page.problem == FileProblem::kNone ? document->AddImageFile(path)
                                                      : ocr::Result::failure("the image " + path + " is not read"),
                   __LINE__);
      } else {
        g_logger.LogError("[%s--%d]OCR File Not Exist! FileName = %s", "HalvetOCR::FRE_ImageProcess", __LINE__,
                          path.c_str());
        MainTaskList.set_status(static_cast<std::size_t>(nTaskIndex), TaskStatus_PartlyFailed);
      }
      // The position counts missing files too, so the second of five shows "2 / 5" whether or not
      // the first was found.
      const std::u16string counted = QStringLiteral("%1 %2 / %3")
                                         .arg(QString::fromStdU16String(loading))
                                         .arg(index + 1)
                                         .arg(count)
                                         .toStdU16String();
      SendOcrProgress(OcrTaskWindow, counted, index + 1, count, true);
    }

    OcrStage = 2;
    // Set before Process starts, because the recognition threads send this stored text with each
    // page count.
    sink.SetText(translated(u"正在进行OCR识别..."));
    SendOcrProgress(OcrTaskWindow, sink.Text(), 0, count, false);
    win::send_message(OcrTaskWindow, kMsgOcrPageCounts, 0, count);
    check_step("Process", document->Process(params, &sink), __LINE__);
    if (task_status(nTaskIndex) == TaskStatus_Cancelled) return true;

    const ocr::Result exported =
        document->Export(utf8(task.strSavePath), format_code(task.nExportType), exporting, &sink);
    for (const std::string& note : exported.notes) {
      g_logger.LogInfo("[%s--%d]OCR: %s", "HalvetOCR::FRE_ImageProcess", __LINE__, note.c_str());
    }
    // An export failure is logged with its export type and returned directly instead of being
    // raised through check_step.
    if (!exported.ok()) {
      g_logger.LogError("[%s--%d]OCR: Export %s Failed! HRESULT = %ld GLE = %d", "HalvetOCR::FRE_ImageProcess",
                        __LINE__, export_type_name(task.nExportType), static_cast<long>(exported.status), errno);
      return false;
    }
    document->Close();
    return true;
  } catch (const CAbbyyException& error) {
    g_logger.LogError("[%s--%d]COM Exception Raised During OCR Processing, ErrCode = %d,ErrMsg = %s",
                      "HalvetOCR::FRE_ImageProcess", __LINE__, -1, utf8(error.Text()).c_str());
  } catch (...) {
    g_logger.LogError("[%s--%d]Unknown Exception Raised During OCR Processing, GLE = %d", "HalvetOCR::FRE_ImageProcess",
                      __LINE__, errno);
  }
  return false;
}

bool HalvetOCR::FRE_Unload() {
  // The stage and text go out before the engine is released, so the window shows the unloading
  // while it happens. With no engine the reset does nothing.
  OcrStage = 7;
  SendOcrProgress(OcrTaskWindow, translated(u"正在卸载引擎..."), 0, 0, false);
  g_engine.reset();
  g_dataFolderFound = false;
  return true;
}
