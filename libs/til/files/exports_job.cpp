// Exported job functions: argument checks, the record, the thread.
#include "job_records.h"
#include "job_work.h"
#include "pointer_list.h"

#include <tul/tul.h>

#include <new>

using namespace til;

extern "C" {

// Starts a PDF job and returns its record, or null for a bad argument, an empty list or a failed
// allocation; the caller is not told which. Quality 0 and 100 are both allowed.
TIL_PDF_JOB* TIL_Pdf_Create(TIL_HANDLE handle, TIL_LIST* images, const char16_t* pdfPath, int quality,
                            TIL_JOB_CALLBACK callback, void* user) {
  if (handle == nullptr || images == nullptr || pdfPath == nullptr || callback == nullptr || quality < 0 ||
      quality > 100 || images->entries.empty())
    return nullptr;
  // The nothrow form turns a failed allocation into a null return, so no bad_alloc leaves this C
  // function. The unique_ptr frees the record if the function ends before handing it over.
  std::unique_ptr<TIL_PDF_JOB> job(new (std::nothrow) TIL_PDF_JOB);
  if (job == nullptr) return nullptr;
  job->handle = handle;
  // Only the pointer is kept, so the list must stay alive, and should not be changed, while the
  // job can still use it.
  job->images = images;
  // The path is copied into the record's own array, so the caller may free its string as soon as
  // this returns.
  TUL_WCSCOPY(job->pdfPath, kJobPathCharacters, pdfPath);
  job->quality = quality;
  job->callback = callback;
  job->user = user;
  // Every field has to be set before this call, since it hands both the record and the function
  // that works on it to start_job.
  return start_job(std::move(job), &run_pdf_job);
}

int TIL_Pdf_Delete(TIL_PDF_JOB* job) { return stop_job(job); }

// Follows the same steps as TIL_Pdf_Create. The compression value is stored without a check, so a
// bad one is not refused here.
TIL_TIFF_JOB* TIL_Tiff_Create(TIL_HANDLE handle, TIL_LIST* images, bool append, const char16_t* tiffPath,
                              int compression, int quality, TIL_JOB_CALLBACK callback, void* user) {
  if (handle == nullptr || images == nullptr || tiffPath == nullptr || callback == nullptr || quality < 0 ||
      quality > 100 || images->entries.empty())
    return nullptr;
  std::unique_ptr<TIL_TIFF_JOB> job(new (std::nothrow) TIL_TIFF_JOB);
  if (job == nullptr) return nullptr;
  job->handle = handle;
  job->images = images;
  job->append = append ? 1 : 0;
  TUL_WCSCOPY(job->tiffPath, kJobPathCharacters, tiffPath);
  job->quality = quality;
  job->compression = compression;
  job->callback = callback;
  job->user = user;
  return start_job(std::move(job), &run_tiff_job);
}

int TIL_Tiff_Delete(TIL_TIFF_JOB* job) { return stop_job(job); }

// This job takes no handle and no quality. The password pointer is required, and the text behind
// it is copied into an array with a limit of its own, kJobPasswordCharacters.
TIL_HPDF_JOB* TIL_HPDF_Create(TIL_HLIST* jpegs, const char16_t* pdfPath, const char16_t* password,
                              TIL_JOB_CALLBACK callback, void* user) {
  if (jpegs == nullptr || pdfPath == nullptr || password == nullptr || callback == nullptr || jpegs->entries.empty())
    return nullptr;
  std::unique_ptr<TIL_HPDF_JOB> job(new (std::nothrow) TIL_HPDF_JOB);
  if (job == nullptr) return nullptr;
  job->jpegs = jpegs;
  TUL_WCSCOPY(job->pdfPath, kJobPathCharacters, pdfPath);
  TUL_WCSCOPY(job->password, kJobPasswordCharacters, password);
  job->callback = callback;
  job->user = user;
  return start_job(std::move(job), &run_hpdf_job);
}

int TIL_HPDF_Delete(TIL_HPDF_JOB* job) { return stop_job(job); }

// Works from two image paths instead of a list, and all three paths are copied. Both canvas sides
// must be above zero, while dpi is stored unchecked.
TIL_SYNTHESIS_JOB* TIL_Synthesis_Create(TIL_HANDLE handle, const char16_t* imageA, const char16_t* imageB,
                                        int canvasWidth, int canvasHeight, int dpi, const char16_t* outPath,
                                        TIL_SYNTHESIS_CALLBACK callback, void* user) {
  if (handle == nullptr || imageA == nullptr || imageB == nullptr || outPath == nullptr || callback == nullptr ||
      canvasWidth <= 0 || canvasHeight <= 0)
    return nullptr;
  std::unique_ptr<TIL_SYNTHESIS_JOB> job(new (std::nothrow) TIL_SYNTHESIS_JOB);
  if (job == nullptr) return nullptr;
  job->handle = handle;
  TUL_WCSCOPY(job->imageA, kJobPathCharacters, imageA);
  TUL_WCSCOPY(job->imageB, kJobPathCharacters, imageB);
  job->canvasWidth = canvasWidth;
  job->canvasHeight = canvasHeight;
  job->dpi = dpi;
  TUL_WCSCOPY(job->outPath, kJobPathCharacters, outPath);
  job->callback = callback;
  job->user = user;
  return start_job(std::move(job), &run_synthesis_job);
}

int TIL_Synthesis_Delete(TIL_SYNTHESIS_JOB* job) { return stop_job(job); }

}  // extern "C"
