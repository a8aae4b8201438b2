// One MuPDF context per operation, and the bridge from MuPDF's own error
// unwinding to the library's codes.
#pragma once

#include "failure.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace til {

class MupdfContext {
 public:
  // Raises 50.
  MupdfContext();
  ~MupdfContext();
  MupdfContext(const MupdfContext&) = delete;
  MupdfContext& operator=(const MupdfContext&) = delete;

  fz_context* get() const { return context_; }

 private:
  fz_context* context_ = nullptr;
};

// A document dropped with its owner, whichever way the owner's constructor ends.
struct OwnedDocument {
  fz_context* context;
  pdf_document* document = nullptr;
  ~OwnedDocument() { pdf_drop_document(context, document); }
};

// Runs MuPDF calls; true when none of them threw. The body must hold nothing
// that needs destroying, because MuPDF unwinds it with longjmp.
template <class Body>
bool mupdf_succeeds(fz_context* context, Body&& body) noexcept {
  volatile bool failed = false;
  fz_try(context) { body(); }
  fz_catch(context) { failed = true; }
  return !failed;
}

// As mupdf_succeeds, raising code when a call threw.
template <class Body>
void mupdf_run(fz_context* context, til_error code, Body&& body) {
  require(mupdf_succeeds(context, static_cast<Body&&>(body)), code);
}

}  // namespace til
