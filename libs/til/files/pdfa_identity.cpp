// The PDF/A marks of a new document: XMP metadata and the sRGB output intent.
#include "pdfa_identity.h"

#include "failure.h"
#include "mupdf_context.h"
#include "pdfa_metadata.h"
#include "srgb_profile.h"

#include <string>
#include <string_view>

namespace til {

namespace {

// Puts the PDF/A marks on a new document and recognises them in an existing one. add_pdfa_identity
// finds the catalog, turns the mode into a part and conformance letter, and attaches a metadata
// stream and then an output intent. claims_pdfa goes the other way, from the catalog to the
// metadata text. The helpers keep their MuPDF references in plain pointers outside the guarded
// body, so these can be dropped whether or not a call threw.
struct Identity {
  int part;
  char conformance;
};

// The pages carry no structure tags, so level A is never claimed: the modes
// that ask for it are written as level B of their part.
Identity identity_of(int mode) {
  switch (mode) {
    case 1:
    case 2: return {1, 'B'};
    case 3:
    case 4: return {2, 'B'};
    case 5:
    case 6: return {3, 'B'};
    case 7: return {2, 'U'};
    // Mode 8 lands here, and so would a number out of range; is_pdfa_mode is the test for that.
    default: return {3, 'U'};
  }
}

void add_metadata(fz_context* context, pdf_document* document, pdf_obj* catalog, const Identity& identity) {
  // Built before the guarded body, because longjmp would skip the string's destructor.
  const std::string text = pdfa_metadata_packet(identity.part, identity.conformance);
  fz_buffer* packet = nullptr;
  pdf_obj* dictionary = nullptr;
  pdf_obj* stream = nullptr;
  // The outcome is kept instead of raised at once, so the drops below run on success and failure
  // alike; pointers not yet set are null, which MuPDF's drop functions accept.
  const bool added = mupdf_succeeds(context, [&] {
    packet = fz_new_buffer_from_copied_data(context, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    dictionary = pdf_new_dict(context, document, 3);
    pdf_dict_put(context, dictionary, PDF_NAME(Type), PDF_NAME(Metadata));
    pdf_dict_put(context, dictionary, PDF_NAME(Subtype), PDF_NAME(XML));
    // The last argument says the data is not compressed yet. The stream becomes an object of its
    // own, to which the catalog then refers.
    stream = pdf_add_stream(context, document, packet, dictionary, 0);
    pdf_dict_put(context, catalog, PDF_NAME(Metadata), stream);
  });
  pdf_drop_obj(context, stream);
  pdf_drop_obj(context, dictionary);
  fz_drop_buffer(context, packet);
  require(added, TIL_ERROR_PDF_NEW_DICT);
}

void add_output_intent(fz_context* context, pdf_document* document, pdf_obj* catalog) {
  fz_buffer* profile = nullptr;
  pdf_obj* profile_dictionary = nullptr;
  pdf_obj* profile_stream = nullptr;
  pdf_obj* intents = nullptr;
  const bool added = mupdf_succeeds(context, [&] {
    // The buffer points at the built-in profile without copying it, which works because that array
    // lasts as long as the program.
    profile = fz_new_buffer_from_shared_data(context, srgb_profile, srgb_profile_size);
    profile_dictionary = pdf_new_dict(context, document, 1);
    // The profile's number of colour components: three for RGB.
    pdf_dict_put_int(context, profile_dictionary, PDF_NAME(N), 3);
    profile_stream = pdf_add_stream(context, document, profile, profile_dictionary, 0);
    intents = pdf_dict_put_array(context, catalog, PDF_NAME(OutputIntents), 1);
    pdf_obj* intent = pdf_array_push_dict(context, intents, 5);
    pdf_dict_put(context, intent, PDF_NAME(Type), PDF_NAME(OutputIntent));
    pdf_dict_put_name(context, intent, PDF_NAME(S), pdfa_output_intent_subtype);
    pdf_dict_put_text_string(context, intent, PDF_NAME(OutputConditionIdentifier), pdfa_output_condition);
    pdf_dict_put_text_string(context, intent, PDF_NAME(Info), pdfa_output_condition);
    pdf_dict_put(context, intent, PDF_NAME(DestOutputProfile), profile_stream);
  });
  // intents is absent here because it is borrowed from the catalog; dropping it would release a
  // reference this function does not own.
  pdf_drop_obj(context, profile_stream);
  pdf_drop_obj(context, profile_dictionary);
  fz_drop_buffer(context, profile);
  require(added, TIL_ERROR_PDF_NEW_DICT);
}

}  // namespace

bool is_pdfa_mode(int mode) { return mode >= 1 && mode <= 8; }

// Metadata that is absent or cannot be read counts as no claim, so the result of the guarded call
// is ignored and claimed stays false.
bool claims_pdfa(fz_context* context, pdf_document* document) {
  fz_buffer* metadata = nullptr;
  bool claimed = false;
  mupdf_succeeds(context, [&] {
    pdf_obj* catalog = pdf_dict_get(context, pdf_trailer(context, document), PDF_NAME(Root));
    pdf_obj* stream = pdf_dict_get(context, catalog, PDF_NAME(Metadata));
    // This leaves just the lambda; a return written directly inside fz_try would skip MuPDF's own
    // cleanup of its error stack.
    if (!pdf_is_stream(context, stream)) return;
    metadata = pdf_load_stream(context, stream);
    unsigned char* text = nullptr;
    const size_t length = fz_buffer_storage(context, metadata, &text);
    // A plain text search finds the name as an element or as an attribute. The view carries its
    // length because the buffer need not end in a zero.
    claimed =
        std::string_view(reinterpret_cast<const char*>(text), length).find("pdfaid:part") != std::string_view::npos;
  });
  fz_drop_buffer(context, metadata);
  return claimed;
}

void add_pdfa_identity(fz_context* context, pdf_document* document, int mode) {
  pdf_obj* catalog = nullptr;
  mupdf_run(context, TIL_ERROR_PDF_NEW_DICT,
            [&] { catalog = pdf_dict_get(context, pdf_trailer(context, document), PDF_NAME(Root)); });
  // A missing catalog gives null rather than an error, and both helpers write into it.
  require(catalog != nullptr, TIL_ERROR_PDF_NEW_DICT);
  const Identity identity = identity_of(mode);
  add_metadata(context, document, catalog, identity);
  add_output_intent(context, document, catalog);
}

}  // namespace til
