// Marks a new PDF document as PDF/A: XMP metadata naming the part and
// conformance, and an sRGB output intent.
#pragma once

#include <mupdf/pdf.h>

namespace til {

bool is_pdfa_mode(int mode);

// True when the document's metadata names a PDF/A part.
bool claims_pdfa(fz_context* context, pdf_document* document);

// Raises 82.
void add_pdfa_identity(fz_context* context, pdf_document* document, int mode);

}  // namespace til
