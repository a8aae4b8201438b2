// What each batch job does on its thread.
#pragma once

#include "job_records.h"

namespace til {

void run_pdf_job(TIL_PDF_JOB* job);
void run_tiff_job(TIL_TIFF_JOB* job);
void run_hpdf_job(TIL_HPDF_JOB* job);
void run_synthesis_job(TIL_SYNTHESIS_JOB* job);

}  // namespace til
