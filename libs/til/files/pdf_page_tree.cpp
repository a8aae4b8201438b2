// Page-tree checks on open documents.
#include "pdf_page_tree.h"

#include "mupdf_context.h"

#include <cstdint>
#include <vector>

namespace til {
namespace {

// Walks a document's page tree depth first from the catalog's /Pages and refuses one that MuPDF
// could not walk to an end. require_sound_page_tree sizes a table of marks from the object count,
// and is_sound_subtree marks nodes there while has_sound_parent_chain follows the links upwards.
// TreeWalk carries the table as a bare pointer, because the recursion may be unwound by longjmp.
struct TreeWalk {
  fz_context* context;
  uint8_t* seen;  // one mark per object number
  int objects;
  PageTreeUse use;
};

bool has_sound_parent_chain(const TreeWalk& walk, pdf_obj* node) {
  fz_context* context = walk.context;
  // A /Parent cycle is not recognised as such, it just runs out of steps: 64 ancestors pass, 65 do
  // not.
  for (int steps = 0; steps <= kMaxPageTreeDepth; ++steps) {
    node = pdf_dict_get(context, node, PDF_NAME(Parent));
    if (node == nullptr) return true;
    if (walk.use == PageTreeUse::append && !pdf_is_dict(context, node)) return false;
  }
  return false;
}

// Runs inside MuPDF's error handling: plain data only, nothing to destroy.
bool is_sound_subtree(const TreeWalk& walk, pdf_obj* node, int depth) {
  fz_context* context = walk.context;
  if (depth > kMaxPageTreeDepth) return false;
  if (pdf_is_indirect(context, node)) {
    const int number = pdf_to_num(context, node);
    // A reference to no object reads as null: nothing below it.
    if (number <= 0 || number >= walk.objects) return true;
    // A node reached twice is refused even without a cycle, as when two parents share it. Direct
    // nodes have no number to mark, so the depth limit alone bounds them.
    if (walk.seen[number] != 0) return false;
    walk.seen[number] = 1;
  }
  if (!has_sound_parent_chain(walk, node)) return false;
  pdf_obj* kids = pdf_dict_get(context, node, PDF_NAME(Kids));
  const int count = pdf_array_len(context, kids);
  for (int i = 0; i < count; ++i)
    if (!is_sound_subtree(walk, pdf_array_get(context, kids, i), depth + 1)) return false;
  return true;
}

}  // namespace

void require_sound_page_tree(fz_context* context, pdf_document* document, PageTreeUse use) {
  int objects = 0;
  mupdf_run(context, TIL_ERROR_PDF_OPEN, [&] { objects = pdf_xref_len(context, document); });
  // The vector lives outside the guarded bodies, where MuPDF's unwinding cannot skip its
  // destructor.
  std::vector<uint8_t> seen(static_cast<size_t>(objects > 0 ? objects : 1), 0);
  const TreeWalk walk{context, seen.data(), objects, use};
  bool sound = false;
  mupdf_run(context, TIL_ERROR_PDF_OPEN, [&] {
    pdf_obj* root = pdf_dict_get(context, pdf_trailer(context, document), PDF_NAME(Root));
    sound = is_sound_subtree(walk, pdf_dict_get(context, root, PDF_NAME(Pages)), 0);
  });
  require(sound, TIL_ERROR_PDF_OPEN);
}

}  // namespace til
