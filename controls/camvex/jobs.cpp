// The PDF and upload jobs: handed whole to LibTIL and LibTUL, their end posted to the host.
#include <win/bstr.h>

#include "engine.h"
#include "engine_log.h"

namespace camvex {

namespace {

// Runs two kinds of job for the host, building a PDF from the engine's path list and uploading a
// file, and turns the libraries' codes into QC_ERR values. Each create call checks its arguments,
// starts the library job with a static callback and the engine as user pointer, and returns; the
// callback posts the outcome to the host. The job handles double as busy flags: a handle stays set
// after its job has ended, until the matching delete call clears it.
int pdf_error(int image_code) {
  switch (image_code) {
    case TIL_ERROR_NONE: return CDLL_CamvexImp::QC_ERR_NONE;
    case TIL_ERROR_INVALID_DIB_FORMAT: return CDLL_CamvexImp::QC_ERR_FILE_TYPE;
    case TIL_ERROR_UNKNOWN_IMAGE_FORMAT: return CDLL_CamvexImp::QC_ERR_IMAGE_FORMAT;
    case TIL_ERROR_UNICODE_TO_UTF8: return CDLL_CamvexImp::QC_ERR_UTF8;
    // The rest goes through the general table: TIL_ERROR_PDF_SAVE, for one, has no case here and
    // comes out as QC_ERR_WRITE_FILE.
    default: return image_error(image_code);
  }
}

// Codes without a case of their own become QC_ERR_LIBRARY, so the host can tell them apart only by
// the text posted with them.
int upload_error(int utility_code) {
  switch (utility_code) {
    case TUL_ERROR_NONE: return CDLL_CamvexImp::QC_ERR_NONE;
    case TUL_ERROR_UNICODE_TO_UTF8: return CDLL_CamvexImp::QC_ERR_UTF8;
    case TUL_ERROR_LOAD_LOCAL_FILE: return CDLL_CamvexImp::QC_ERR_OPEN_FILE;
    case TUL_ERROR_FILE_SIZE: return CDLL_CamvexImp::QC_ERR_FILE_SIZE;
    default: return CDLL_CamvexImp::QC_ERR_LIBRARY;
  }
}

}  // namespace

// LibTIL's codes as the engine reports them where no closer meaning applies.
int image_error(int image_code) {
  switch (image_code) {
    case TIL_ERROR_NONE: return CDLL_CamvexImp::QC_ERR_NONE;
    case TIL_ERROR_OUT_OF_MEMORY: return CDLL_CamvexImp::QC_ERR_OUT_OF_MEMORY;
    case TIL_ERROR_CREATE_JPEG_FILE:
    case TIL_ERROR_LOAD_IMAGE_FILE: return CDLL_CamvexImp::QC_ERR_OPEN_FILE;
    case TIL_ERROR_WRITE_JPEG_DATA:
    case TIL_ERROR_PDF_SAVE: return CDLL_CamvexImp::QC_ERR_WRITE_FILE;
    default: return CDLL_CamvexImp::QC_ERR_LIBRARY;
  }
}

int CDLL_Camvex::TAVO_Pdf_Create(const char16_t* file, int quality) {
  if (!initialised_) return QC_ERR_NOT_INITIALIZED;
  if (pdf_job_) return QC_ERR_BUSY;
  if (!file) return QC_ERR_NULL_ARGUMENT;
  if (quality < 0 || quality > 100) return QC_ERR_QUALITY;
  // Stays 0 if the count fails without writing it, which then reads as an empty list.
  int count = 0;
  TIL_List_Count(path_list_, &count);
  if (count == 0) return QC_ERR_PDF_LIST_EMPTY;
  // Cleared before the job starts, so that a failure left by the previous job cannot end up in
  // this one's result.
  pdf_failure_ = 0;
  pdf_job_ = TIL_Pdf_Create(image_, path_list_, file, quality, pdf_callback, this);
  return pdf_job_ ? QC_ERR_NONE : QC_ERR_LIBRARY;
}

// Called per page and once more at the end (no path, the page count): the end is what the
// host hears of, with the first page failure when there was one.
void CDLL_Camvex::pdf_callback(int error, const char16_t* path, int index, void* user) {
  auto* engine = static_cast<CDLL_Camvex*>(user);
  if (error != 0) {
    log_line(u"pdf_callback() error: %s, %s", text_or_empty(TIL_GetErrorStr(error)), text_or_empty(path));
    int none = 0;
    // Swaps only while pdf_failure_ is still 0, so the first error wins: failures on pages 3 and 5
    // leave page 3's code, and it is reported even when the final call brings error 0.
    engine->pdf_failure_.compare_exchange_strong(none, error);
  }
  if (path) return;
  auto* result = static_cast<QC_PDF_RESULT*>(TUL_Alloc(sizeof(QC_PDF_RESULT)));
  if (!result) return log_line(u"pdf_callback, TUL_Alloc() error: Out Of Memory");
  const int failure = engine->pdf_failure_.load();
  result->error = pdf_error(failure != 0 ? failure : error);
  result->count = index;
  engine->post_block(engine->messages_.pdf, result, 0);
}

void CDLL_Camvex::TAVO_Pdf_Delete() {
  if (!pdf_job_) return;
  TIL_Pdf_Delete(pdf_job_);
  pdf_job_ = nullptr;
}

int CDLL_Camvex::TAVO_List_Add(const char16_t* file) {
  if (!initialised_) return QC_ERR_NOT_INITIALIZED;
  // The PDF job was given this very list, so the list stays closed to changes until
  // TAVO_Pdf_Delete.
  if (pdf_job_) return QC_ERR_BUSY;
  const int code = TIL_List_Add(path_list_, file);
  if (code != 0) log_line(u"TAVO_List_Add, TIL_List_Add() error: %s", text_or_empty(TIL_GetErrorStr(code)));
  if (code == TIL_ERROR_NONE) return QC_ERR_NONE;
  // A null file is not checked above but recognised by LibTIL's answer; image_error() would turn
  // this code into QC_ERR_LIBRARY.
  if (code == TIL_ERROR_NULL_POINTER) return QC_ERR_NULL_ARGUMENT;
  if (code == TIL_ERROR_OUT_OF_MEMORY) return QC_ERR_OUT_OF_MEMORY;
  return QC_ERR_LIBRARY;
}

int CDLL_Camvex::TAVO_List_Clear() {
  if (!initialised_) return QC_ERR_NOT_INITIALIZED;
  if (pdf_job_) return QC_ERR_BUSY;
  if (int code = TIL_List_Clear(path_list_)) {
    log_line(u"TAVO_List_Clear, TIL_List_Clear() error: %s", text_or_empty(TIL_GetErrorStr(code)));
    return QC_ERR_LIBRARY;
  }
  return QC_ERR_NONE;
}

int CDLL_Camvex::TAVO_Http_Create(const char16_t* file, const char16_t* url, const char16_t* option,
                                  const char16_t* name) {
  if (!initialised_) return QC_ERR_NOT_INITIALIZED;
  if (upload_) return QC_ERR_BUSY;
  if (!file || !url || !option || !name) return QC_ERR_NULL_ARGUMENT;
  upload_ = TUL_Http_Create(file, url, nullptr, option, name, upload_callback, this);
  return upload_ ? QC_ERR_NONE : QC_ERR_LIBRARY;
}

void CDLL_Camvex::upload_callback(TUL_HTTP*, int code, const char16_t* text, void* user) {
  auto* engine = static_cast<CDLL_Camvex*>(user);
  const char16_t* code_text = TUL_GetErrorStr(code);
  if (code != 0) log_line(u"upload_callback() error: %s, %s", text_or_empty(code_text), text_or_empty(text));
  // Picks the most telling text at hand: the callback's own, then the library's text for the code,
  // then a fixed phrase.
  const char16_t* report = text && *text ? text : code_text ? code_text : u"HTTP Status Code";
  BSTR message = win::alloc_bstr(report);
  // The string travels with the message and belongs to the receiver once posted; it is freed here
  // only when posting failed.
  if (!engine->post(engine->messages_.http, static_cast<WPARAM>(upload_error(code)), reinterpret_cast<LPARAM>(message)))
    win::free_bstr(message);
}

void CDLL_Camvex::TAVO_Http_Delete() {
  if (!upload_) return;
  TUL_Http_Delete(upload_);
  upload_ = nullptr;
}

}  // namespace camvex
