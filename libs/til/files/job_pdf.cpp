// The PDF job: every listed image file becomes one page of one PDF, built in
// memory and saved once, so the job's cost grows with its pages and a cancel
// or a failed save leaves the file as it was.
#include "failure.h"
#include "job_work.h"
#include "pdf_pages.h"
#include "pointer_list.h"
#include "utf8_path.h"

#include <memory>

namespace til {

void run_pdf_job(TIL_PDF_JOB* job) {
  std::unique_ptr<PdfWriter> writer;
  const int opened = guarded([&] { writer = std::make_unique<PdfWriter>(utf8_path(job->pdfPath), 0); });

  int added = 0;
  int index = 0;
  for (size_t i = 0; i < job->images->entries.size(); ++i) {
    if (is_cancelled(job->cancel)) break;
    const auto* path = static_cast<const char16_t*>(job->images->entries[i]);
    const int code = opened != TIL_ERROR_NONE
                         ? opened
                         : guarded([&] { add_image_file_page(*writer, utf8_path(path), job->quality); });
    if (code == TIL_ERROR_NONE) ++added;
    ++index;
    job->callback(code, path, index, job->user);
  }

  int saved = TIL_ERROR_NONE;
  if (is_cancelled(job->cancel) || added == 0)
    added = 0;
  else
    saved = guarded([&] { writer->save(); });
  writer.reset();
  job->callback(saved, nullptr, saved == TIL_ERROR_NONE ? added : 0, job->user);
}

}  // namespace til
