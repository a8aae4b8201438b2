// A page tree checked before a document is counted, rendered or appended to: MuPDF walks
// /Kids and /Parent links as it finds them, and a cycle there never ends.
#pragma once

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace til {

// Deeper than any sound tree: a million pages need four levels of the usual fan-out.
inline constexpr int kMaxPageTreeDepth = 64;

// Appending follows the /Parent chain up from the last node, raising each /Count. A
// /Parent naming no object of the file is harmless to read, but MuPDF numbers the new
// page's objects after the file's last: such a link can come to name the new page, whose
// /Parent leads back, and the chain never ends.
enum class PageTreeUse {
  read,
  append
};

// Raises 60 when a /Kids link leads back to a node already seen, or a node's /Parent
// chain or the tree itself is deeper than kMaxPageTreeDepth; for appending, also when a
// /Parent names no dictionary. Every node is visited once, so the walk is bounded by the
// document's object count.
void require_sound_page_tree(fz_context* context, pdf_document* document, PageTreeUse use);

}  // namespace til
