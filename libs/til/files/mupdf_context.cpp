// One MuPDF context per operation, and MuPDF's errors turned into library codes.
#include "mupdf_context.h"

namespace til {

namespace {

// MuPDF's reports would otherwise go to stderr; its failures reach callers as codes.
void stay_quiet(void*, const char*) {}

}  // namespace

MupdfContext::MupdfContext() {
  context_ = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
  require(context_ != nullptr, TIL_ERROR_PDF_CONTEXT);
  fz_set_error_callback(context_, &stay_quiet, nullptr);
  fz_set_warning_callback(context_, &stay_quiet, nullptr);
}

MupdfContext::~MupdfContext() { fz_drop_context(context_); }

}  // namespace til
