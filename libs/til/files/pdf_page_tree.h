// A page tree checked before a document is counted, rendered or appended to: MuPDF walks
// /Kids and /Parent links as it finds them, and a cycle there never ends.
#pragma once

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace til {

// Deeper than any sound tree: a million pages need four levels of the usual fan-out.
inline constexpr int kMaxPageTreeDepth = 64;

// Raises 60 when a /Kids link leads back to a node already seen, or a node's /Parent
// chain or the tree itself is deeper than kMaxPageTreeDepth. Every node is visited
// once, so the walk is bounded by the document's object count.
void require_sound_page_tree(fz_context* context, pdf_document* document);

}  // namespace til
